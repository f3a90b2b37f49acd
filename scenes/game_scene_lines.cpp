/*
 * Builds the client version, clock and frame-rate texts, and remembers the last one made of each.
 * The free Format functions make a new string from their arguments on every call. The CGameLines
 * methods compare the arguments with a stored key, call the matching Format function only on a
 * difference, and return a reference to the member string. That reference keeps its address while
 * the object lives, but a later call of the same method can change its text.
 */
#include "scenes/game_scene_lines.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "data/text_tables.h"

namespace {
constexpr size_t kServerTextSize = 256;
constexpr int kUnitTable = 0;
}  // namespace

namespace {

// The server text of the version line: the bytes at OPT_TEXT_1 up to the
// first 0, at most 255 of them.
size_t ServerText(const COptions& options, char (&text)[kServerTextSize]) {
    size_t length = 0;
    // The + 1 keeps a place for the terminator: with no 0 among the bytes, the loop stops at
    // length 255 and text[255] takes the 0.
    while (length + 1 < kServerTextSize) {
        const uint8_t byte = options.GetByte(OPT_TEXT_1 + length);
        if (!byte) break;
        text[length++] = char(byte);
    }
    text[length] = '\0';
    return length;
}

constexpr int kUnitRows[4] = {1, 2, 3, 4};

}  // namespace

std::string FormatVersionLine(uint16_t version, const COptions& options) {
    char text[kServerTextSize] = {};
    ServerText(options, text);
    char line[kServerTextSize + 32];
    // Version 105 gives "Client v1.05 " plus the server text; an empty server text leaves the
    // trailing space.
    std::snprintf(line, sizeof line, "Client v%1.2f %s", version * 0.01, text);
    return line;
}

std::string FormatClockLine(int month, int day, int hour, int minute, const char* frameRateLine) {
    char line[512];
    // Numbers are not zero-padded, so minute 5 prints as 5. A result over 511 characters is cut,
    // still terminated.
    std::snprintf(line, sizeof line, "%s[%d%s%d%s%d%s%d%s]", frameRateLine ? frameRateLine : "", month,
                  GetTableText(kUnitTable, kUnitRows[0]), day, GetTableText(kUnitTable, kUnitRows[1]), hour,
                  GetTableText(kUnitTable, kUnitRows[2]), minute, GetTableText(kUnitTable, kUnitRows[3]));
    return line;
}

std::string FormatFrameRateLine(float framesPerSecond, bool frameSkip) {
    char line[64];
    std::snprintf(line, sizeof line, "FPS : %.1f%s", double(framesPerSecond), frameSkip ? " FrameSkip" : "");
    return line;
}

const std::string& CGameLines::Version(uint16_t version, const COptions& options) {
    char text[kServerTextSize];
    const size_t length = ServerText(options, text);
    VersionKey& key = m_versionKey;
    // The server text is read again on each call, so a change in the options block shows at once.
    if (!key.made || key.version != version || key.text.compare(0, std::string::npos, text, length) != 0) {
        key = VersionKey{true, version, std::string(text, length)};
        m_version = FormatVersionLine(version, options);
    }
    return m_version;
}

const std::string& CGameLines::Clock(int month, int day, int hour, int minute, const char* frameRateLine) {
    ClockKey& key = m_clockKey;
    // The key holds its own copy of the rate text, because the caller may reuse the buffer behind
    // the pointer. Null and "" count as different keys although both print no prefix.
    bool same = key.made && key.month == month && key.day == day && key.hour == hour &&
                key.minute == minute && key.withRate == (frameRateLine != nullptr) &&
                (!frameRateLine || key.rate == frameRateLine);
    for (size_t i = 0; same && i < key.units.size(); ++i)
        same = key.units[i] == GetTableText(kUnitTable, kUnitRows[i]);
    if (!same) {
        key.made = true;
        key.month = month;
        key.day = day;
        key.hour = hour;
        key.minute = minute;
        key.withRate = frameRateLine != nullptr;
        key.rate = frameRateLine ? frameRateLine : "";
        for (size_t i = 0; i < key.units.size(); ++i) key.units[i] = GetTableText(kUnitTable, kUnitRows[i]);
        m_clock = FormatClockLine(month, day, hour, minute, frameRateLine);
    }
    return m_clock;
}

const std::string& CGameLines::FrameRate(float framesPerSecond, bool frameSkip) {
    uint32_t bits = 0;
    // Comparing bits instead of floats lets an unchanged NaN match itself, and tells 0.0 from
    // -0.0, which print differently.
    std::memcpy(&bits, &framesPerSecond, sizeof bits);
    if (!m_rateMade || bits != m_rateBits || frameSkip != m_rateSkip) {
        m_rateMade = true;
        m_rateBits = bits;
        m_rateSkip = frameSkip;
        m_rate = FormatFrameRateLine(framesPerSecond, frameSkip);
    }
    return m_rate;
}
