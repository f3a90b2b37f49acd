// Hostile text through the code-page conversions, the character stepping,
// the string helpers that cut into small buffers, and the readers of names
// and paths: the containment check, the case-folding compare and the name
// made plain.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/util.h"
#include "platform/codepage.h"
#include "platform/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned codePage = (data[0] & 1) ? plat::CP_KOREAN : plat::CP_SHIFT_JIS;
    const size_t capacity = data[1] % 24;  // 0 to 23: small buffers cut often
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    plat::ScopedCodePage cp(codePage);

    // Conversions never fail and ASCII-only text survives the round trip.
    std::string utf8 = plat::ToUtf8(text);
    std::string back = plat::FromUtf8(utf8);
    plat::FromUtf8(text);
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii && back != text) std::abort();

    // Stepping stays inside the string and ends on its terminator.
    const char* s = text.c_str();
    const char* end = s + std::strlen(s);
    for (const char* p = s; *p;) {
        const char* next = plat::CharNextA(p);
        if (next <= p || next > end) std::abort();
        if (plat::CharPrevA(s, next) != p) std::abort();
        p = next;
    }

    // Exact-size heap buffers, so that any write past the capacity is caught.
    std::vector<char> out(capacity ? capacity : 1);
    char* buf = capacity ? out.data() : nullptr;
    RemoveSpaces(s, buf, capacity);
    FirstWord(s, buf, capacity);
    GetFileExtension(s, buf, capacity);
    CopyDbcsPrefix(s, data[1], buf, capacity);
    TruncateWithEllipsis(s, int(data[1]) - 4, buf, capacity);
    if (capacity && std::strlen(out.data()) >= capacity) std::abort();
    std::vector<char> upper(s, end + 1);
    StrToUpper(upper.data());
    SpacesToZeros(upper.data());

    // A path that stays inside maps with no component stepping up.
    if (plat::StaysInside(text)) {
        const std::string mapped = "/" + plat::MapPath("/nonexistent-root/" + text) + "/";
        if (mapped.find("/../") != std::string::npos) std::abort();
    }
    // Case folding: symmetric, the same as comparing the keys, and never a
    // change to a double-byte character.
    const std::string folded = plat::FoldNameCase(text);
    if (!plat::EqualsNoCase(text, folded) || !plat::EqualsNoCase(folded, text)) std::abort();
    for (size_t i = 0; i < text.size(); i += std::max<size_t>(1, plat::DbcsCharSize(text, i)))
        if (plat::DbcsCharSize(text, i) == 2 && folded.compare(i, 2, text, i, 2) != 0) std::abort();
    // A name made plain is a plain file name; a plain one stays as it was,
    // and any other ends in a '.' before its extension, as no plain name does.
    const std::string plain = plat::MakePlainFileName(text, ".html");
    if (!text.empty() && !plat::IsPlainFileName(plain)) std::abort();
    const std::string stem = plain.substr(0, plain.size() - std::min<size_t>(plain.size(), 5));
    if (plat::IsPlainFileName(text) ? stem != text : !text.empty() && plat::IsPlainFileName(stem))
        std::abort();
    return 0;
}
