// String and number helpers.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/util.h"
#include "platform/codepage.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Copies [begin, end) into out, cut between characters to what the capacity
// holds. False when it had to be cut (or there is no room for the terminator).
bool CopyCut(const char* begin, size_t length, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    // One byte of the capacity is kept for the terminator, so a capacity of 1 gives an empty text.
    // The length actually copied may be one less than the room when a double-byte character would
    // straddle the end.
    size_t n = plat::DbcsPrefixLength(std::string_view(begin, length), capacity - 1);
    std::memmove(out, begin, n);
    out[n] = '\0';
    return n == length;
}

}  // namespace

void SpacesToZeros(char* text) {
    if (!text) return;
    for (; *text; ++text) {
        // Going byte by byte is enough here: the trail bytes of double-byte code pages lie above '
        // '.
        if (*text == ' ') *text = '0';
    }
}

void StrToUpper(char* text) {
    if (!text) return;
    // Trail bytes of double-byte characters can look like 'a'-'z'; step over them.
    for (char* p = text; *p; p = plat::CharNextA(p)) {
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    }
}

bool RemoveSpaces(const char* text, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    size_t used = 0;
    for (const char* p = text ? text : ""; *p;) {
        const char* next = plat::CharNextA(p);
        if (*p != ' ') {
            size_t n = size_t(next - p);
            // Stops at the first character that does not fit whole; what was copied before it
            // stays and is terminated. Later, shorter characters are not tried.
            if (used + n > capacity - 1) {
                out[used] = '\0';
                return false;
            }
            // Uses memcpy, so out must not overlap text, whereas CopyCut's memmove allows it.
            std::memcpy(out + used, p, n);
            used += n;
        }
        p = next;
    }
    out[used] = '\0';
    return true;
}

bool FirstWord(const char* text, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    const char* p = text ? text : "";
    while (IsBlank(*p)) ++p;
    const char* end = p;
    while (*end && !IsBlank(*end)) end = plat::CharNextA(end);
    // A text of blanks only leaves end at p, so the word is empty and the result is true.
    return CopyCut(p, size_t(end - p), out, capacity);
}

bool GetFileExtension(const char* path, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    const char* ext = nullptr;
    // Steps by characters because a trail byte can have the value of '\'. A separator forgets the
    // dots before it: "a.b/c.txt" gives "txt", while "a.b/c" gives an empty text.
    for (const char* p = path ? path : ""; *p; p = plat::CharNextA(p)) {
        if (*p == '.')
            ext = p + 1;
        else if (*p == '/' || *p == '\\')
            ext = nullptr;
    }
    if (!ext) {
        out[0] = '\0';
        return true;
    }
    return CopyCut(ext, std::strlen(ext), out, capacity);
}

const char* CopyDbcsPrefix(const char* text, size_t n, char* out, size_t capacity) {
    if (!text) text = "";
    std::string_view whole(text);
    // Without a buffer nothing is copied, so the rest is the whole text.
    if (!out || capacity == 0) return whole.empty() ? nullptr : text;
    size_t len = plat::DbcsPrefixLength(whole, std::min(n, capacity - 1));
    std::memmove(out, text, len);
    out[len] = '\0';
    // The result equals text when not even the first character fits, as with n = 1 before a
    // double-byte character. A caller that loops on the rest must give enough room for two bytes,
    // or it makes no progress.
    return len < whole.size() ? text + len : nullptr;
}

bool TruncateWithEllipsis(const char* text, int n, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    if (!text) text = "";
    if (n < 1) {
        out[0] = '\0';
        return true;
    }
    std::string_view whole(text);
    if (whole.size() <= size_t(n)) return CopyCut(text, whole.size(), out, capacity);

    size_t room = capacity - 1;
    size_t dots = std::min<size_t>(3, size_t(n));
    // With n = 10 this is 3 dots after at most 7 bytes; with n = 2 it is 2 dots and no prefix.
    size_t prefixMax = size_t(n) > 3 ? size_t(n) - 3 : 0;
    bool fits = true;
    // When the capacity is the tighter limit, the dots keep their place and the prefix shrinks: n
    // = 10 with capacity 6 leaves room for 5 bytes, 3 dots and 2 of text.
    if (dots + prefixMax > room) {
        fits = false;
        dots = std::min(dots, room);
        prefixMax = room - dots;
    }
    size_t len = plat::DbcsPrefixLength(whole, prefixMax);
    std::memmove(out, text, len);
    // The dots follow the bytes really copied, as len is below prefixMax when a double-byte
    // character was left out whole.
    std::memcpy(out + len, "...", dots);
    out[len + dots] = '\0';
    return fits;
}

std::string FormatNumberWithCommas(uint32_t number) {
    char digits[16];
    int count = std::snprintf(digits, sizeof digits, "%u", number);
    std::string out;
    for (int i = 0; i < count; ++i) {
        // A comma goes before a digit when the digits still to come, this one included, are a
        // multiple of three: 1234567 gets them at i = 1 and i = 4. The test of i keeps 123456 from
        // starting with one.
        if (i > 0 && (count - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

char* FormatNumberWithCommas(uint32_t number, char* out, size_t capacity) {
    std::string text = FormatNumberWithCommas(number);
    // The cut is not reported: with capacity 6, 1234567 becomes "1,234". With capacity 0 out is
    // left untouched.
    CopyCut(text.data(), text.size(), out, capacity);
    return out;
}

int GetDecimalLength(int32_t number) {
    // With a null buffer of size 0 snprintf writes nothing and returns the full length, the minus
    // sign included: -12 gives 3.
    return std::snprintf(nullptr, 0, "%d", number);
}
int GetDecimalLength(uint32_t number) {
    return std::snprintf(nullptr, 0, "%u", number);
}

void XorBytes(void* buffer, size_t length, uint8_t key) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    // A null buffer is left alone whatever the length. A second call with the same key restores
    // the bytes.
    for (size_t i = 0; bytes && i < length; ++i) bytes[i] ^= key;
}

int64_t ParseInt64(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    // Only one sign is taken, so "+-5" stops at the '-' and gives 0.
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // Accumulated towards the sign, so that the most negative value fits.
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (negative) {
            // Tested before multiplying, because signed overflow is undefined. The division rounds
            // towards zero, which makes the bound exact.
            if (value < (INT64_MIN + digit) / 10) return INT64_MIN;
            value = value * 10 - digit;
        } else {
            // For value 922337203685477580 the digit 7 still passes and gives INT64_MAX itself;
            // with 8 the bound drops by one and the result is held.
            if (value > (INT64_MAX - digit) / 10) return INT64_MAX;
            value = value * 10 + digit;
        }
    }
    return value;
}

int32_t ParseInt32(const char* text) {
    // Parsed in 64 bits and then held, so "3000000000" gives 2147483647; a text too long even for
    // 64 bits arrives as that type's limit and ends at the same bound.
    const int64_t value = ParseInt64(text);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

std::string EscapeHtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Up to a NUL, as the text would be read as a C string.
    text = text.substr(0, text.find('\0'));
    for (size_t i = 0; i < text.size();) {
        const size_t size = plat::DbcsCharSize(text, i);
        if (size == 0) {
            // A lead byte without its trail byte is dropped: the byte after it
            // is a character of its own and escaped as such.
            ++i;
            continue;
        }
        if (size == 2) {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        switch (text[i]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                // Written as a number because HTML 4 has no named entity for the apostrophe.
                out += "&#39;";
                break;
            default:
                out += text[i];
                break;
        }
        ++i;
    }
    return out;
}
