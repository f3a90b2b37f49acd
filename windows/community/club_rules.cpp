/*
 * Holds the club's calculations as free functions that keep no state between calls. Emblem numbers
 * count from 1 across the sheets; ClubMarkCellOf splits them, and ClubMarkSheetName builds the
 * animation name that the lookup and the sheet count share. FormatClubNotices builds its page from
 * ClubDateStamp and ClubTextMarkup. Missing tables, texts or dates give fallback values instead of
 * errors.
 */
#include "windows/community/club_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "anim/ani_play_mgr.h"
#include "data/data_table.h"
#include "net/handlers/window_records.h"

namespace {

// The directions of the five columns, in the same order as the emblem picker's kDirections.
constexpr uint8_t kMarkDirections[5] = {2, 0, 14, 12, 10};
constexpr uint32_t kLevelLimit = 255;
// One below CLUB_PAGE_TEXT_SIZE, so a full page and its closing 0 fit in 1024 bytes.
constexpr size_t kNoticePageLimit = 1023;
constexpr uint32_t kMaxMarkSheets = 255;

// The bit must be below 32, since a longer shift of a 32-bit value is undefined.
bool Bit(uint32_t mask, uint32_t bit) {
    return ((mask >> bit) & 1u) != 0;
}

bool LocalDate(uint32_t seconds, std::tm& out) {
    const std::time_t time = std::time_t(seconds);
    const std::tm* local = std::localtime(&time);
    if (!local) return false;
    // std::localtime returns a shared buffer that a later call may overwrite, so the date is
    // copied out.
    out = *local;
    return true;
}

}  // namespace

bool ClubActionAllowed(uint32_t mask, int32_t category, int32_t action) {
    switch (category) {
        case 0:
        case 5:
        case 7:
        case 8:
        case 9:
            // Actions count from 1 here: action 1 tests bit 0. The remainder keeps the shift in
            // range, so action 0 tests bit 31 and action 33 tests bit 0 again.
            return Bit(mask, uint32_t(action - 1) % 32u);
        // In this category the action number is not the bit number: some actions need no
        // permission, and 2, 3 and 4 share one bit.
        case 2:
            switch (action) {
                case 0:
                case 6:
                case 7:
                    return true;
                case 1:
                    return Bit(mask, 14);
                case 2:
                case 3:
                case 4:
                    return Bit(mask, 8);
                case 5:
                    return Bit(mask, 1);
                default:
                    return false;
            }
        case 3:
            if (action == 0 || action == 2) return true;
            return action == 1 && Bit(mask, 0);
        default:
            return false;
    }
}

void SortMembers(std::vector<ClubMember>& members) {
    // Must run before the sort, while i is still the place of arrival: a member at index 2 with
    // order 0 gets 1003. The number is stored, so a later sort keeps it.
    for (size_t i = 0; i < members.size(); ++i) {
        ClubMember& m = members[i];
        if (m.grade == CLUB_GRADE_MASTER)
            m.order = 0;
        else if (m.order == 0)
            m.order = uint32_t(1001 + i);
    }
    // Grade and order compare as signed numbers, so an order of 0xFFFFFFFF counts as -1 and sorts
    // before 0.
    std::stable_sort(members.begin(), members.end(), [](const ClubMember& a, const ClubMember& b) {
        if (a.grade != b.grade) return int32_t(a.grade) < int32_t(b.grade);
        return int32_t(a.order) < int32_t(b.order);
    });
}

ClubProgress ComputeClubProgress(uint32_t level, uint32_t points, const CDataTable* levels) {
    ClubProgress progress;
    if (level == 0) return progress;
    auto threshold = [levels](int64_t row) -> uint32_t {
        if (!levels || row < 0 || row > INT32_MAX) return 0;
        return levels->GetInt(CLUB_LEVEL_POINTS_COLUMN, int(row));
    };
    // Row `level` holds the points that end this level, and the row before it those that began it.
    const uint32_t next = threshold(level);
    const uint32_t previous = threshold(level < 2 ? 0 : int64_t(level) - 1);
    progress.percent = 100;
    // A threshold of 0, also given when there is no table, leaves nothing to reach, so the
    // progress reads full.
    if (next == 0) {
        progress.textSet = true;
        progress.text = "100%";
        return progress;
    }
    // Equal thresholds would divide by zero. The bar stays at 100, and textSet stays false so that
    // the caller keeps its old text.
    if (next == previous) return progress;
    double value = 0;
    // The test keeps the unsigned subtraction from wrapping. With thresholds 100 and 300, 150
    // points give 50 / 200, or 25%.
    if (points >= previous) value = double(points - previous) / double(next - previous) * 100.0;
    progress.percent = uint32_t(std::min(value, 100.0));
    // Follows the setting of percent, so from 100 on the bar is full while the text reads 99.9%.
    if (value >= 100.0) value = 99.9;
    char text[32];
    std::snprintf(text, sizeof text, "%2.1f%%", value);
    progress.textSet = true;
    progress.text = text;
    return progress;
}

ClubMarkCell ClubMarkCellOf(uint32_t emblem) {
    ClubMarkCell cell;
    if (emblem == 0) return cell;
    // Emblem 30 gives n = 29 and c = 4: sheet 2, motion 0, direction 10.
    const uint32_t n = emblem - 1;
    const uint32_t c = n % CLUB_MARK_CELLS;
    cell.sheet = n / CLUB_MARK_CELLS + 1;
    cell.motion = uint8_t(c / 5);
    cell.direction = kMarkDirections[c % 5];
    return cell;
}

std::string ClubMarkName(uint32_t emblem) {
    return ClubMarkSheetName(ClubMarkCellOf(emblem).sheet);
}

std::string ClubMarkSheetName(uint32_t sheet) {
    char name[32];
    std::snprintf(name, sizeof name, "Club_Mark#%u", sheet);
    return name;
}

// Counting stops at the first missing name, so sheets 1, 2 and 4 count as 2.
uint32_t CountClubMarkSheets() {
    uint32_t count = 0;
    while (count < kMaxMarkSheets && FindAniByName(ClubMarkSheetName(count + 1).c_str()) != 0) ++count;
    return count;
}

int32_t ClubMarkCellAt(int32_t x, int32_t y) {
    if (x < 9 || x >= 163 || y < 31 || y >= 186) return -1;
    static constexpr int32_t kColumnEnds[5] = {33, 64, 95, 126, 157}, kRowEnds[5] = {55, 86, 117, 148, 179};
    auto index = [](const int32_t(&ends)[5], int32_t v) {
        for (int32_t i = 0; i < 5; ++i)
            if (v > ends[i] - 23 && v < ends[i]) return i;
        return -1;
    };
    const int32_t column = index(kColumnEnds, x), row = index(kRowEnds, y);
    return column < 0 || row < 0 ? -1 : row * 5 + column;
}

uint16_t ClubLevelOfText(const char* text) {
    if (!text) return 0;
    // Goes by length, not value, so "0005" also reads 255.
    if (std::strlen(text) > 3) return kLevelLimit;
    // Reading stops at the first character that is not a digit: "12a" gives 12.
    const long value = std::strtol(text, nullptr, 10);
    if (value < 0) return 0;
    return uint16_t(std::min<long>(value, kLevelLimit));
}

std::string ClubTextMarkup(const char* text, bool tabs, size_t limit) {
    std::string out;
    if (!text || limit == 0) return out;
    for (const char* p = text; *p; ++p) {
        std::string piece;
        if (*p == '\r') continue;
        if (*p == '\n' || (tabs && *p == '\t'))
            piece = "</n>";
        else
            piece.assign(1, *p);
        // A piece is added whole or not at all, so a "</n>" is never cut. With limit 10 and 6
        // bytes written, a line break would reach 10 and ends the text.
        if (out.size() + piece.size() >= limit) break;
        out += piece;
    }
    return out;
}

std::string FormatClubNotices(const std::vector<CDatedLine>& lines) {
    std::string page;
    for (const CDatedLine& line : lines) {
        const std::string entry =
            ClubDateStamp(line.m_date) + "</n>" + ClubTextMarkup(line.m_text, false, SIZE_MAX) + "</n></n>";
        // The first entry that does not fit ends the page, even if a later one is shorter.
        if (page.size() + entry.size() > kNoticePageLimit) break;
        page += entry;
    }
    return page;
}

std::string ClubDateStamp(uint32_t seconds) {
    std::tm date{};
    // A time that cannot be converted gives an all-zero date, which prints as "[1900.01.00]".
    if (!LocalDate(seconds, date)) date = std::tm{};
    char head[48];
    std::snprintf(head, sizeof head, "[%4d.%02d.%02d]", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    return head;
}

std::string ClubApplicationDate(uint32_t seconds) {
    std::tm date{};
    // Unlike ClubDateStamp, a failed conversion gives an empty text.
    if (!LocalDate(seconds, date)) return std::string();
    char year[8];
    // The year is cut to two digits: 2007 gives "07".
    std::snprintf(year, sizeof year, "%02d", (date.tm_year + 1900) % 100);
    char text[64];
    std::snprintf(text, sizeof text, "'%s.%02d.%02d", year, date.tm_mon + 1, date.tm_mday);
    return text;
}
