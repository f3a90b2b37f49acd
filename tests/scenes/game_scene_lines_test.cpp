/*
 * Checks the text lines of the game screen: version, clock and frame rate. The first two tests pin
 * the plain formatters to exact strings. The last one runs a single CGameLines object, which keeps
 * its lines between calls, through a series of changes and compares each line with a fresh result
 * of the matching formatter. The formatters are therefore the reference, and the text tables and
 * the option block are inputs whose changes must reach the kept lines too.
 */
#include "scenes/game_scene_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "tests/support/data_fixtures.h"

namespace {

TEST(GameSceneLinesTest, VersionLineShowsHundredthsAndTheBoundedServerText) {
    COptions options;
    const char* text = "World A";
    // The copy leaves out the closing zero; the text ends at the zero byte that follows it in the
    // fresh block.
    std::memcpy(options.m_block + OPT_TEXT_1, text, std::strlen(text));
    // The version is split by 100 and the remainder padded to two digits: 1234 gives 12.34 and 103
    // gives 1.03.
    EXPECT_EQ(FormatVersionLine(1234, options), "Client v12.34 World A");
    EXPECT_EQ(FormatVersionLine(103, options), "Client v1.03 World A");
    // A text that fills its 256 bytes without an end is cut at 255.
    std::memset(options.m_block + OPT_TEXT_1, 'w', 300);
    EXPECT_EQ(FormatVersionLine(100, options), "Client v1.00 " + std::string(255, 'w'));
}

TEST(GameSceneLinesTest, ClockHasNoLeadingZerosAndTheFrameRateOnlyWhenGiven) {
    qmtest::ScopedTextTables tables({{0, {"", "/", " ", ":", ""}}});
    EXPECT_EQ(FormatClockLine(3, 7, 9, 5, nullptr), "[3/7 9:5]");
    // The rate is rounded to one decimal, so 29.96 reads 30.0.
    const std::string fps = FormatFrameRateLine(29.96f, false);
    EXPECT_EQ(fps, "FPS : 30.0");
    EXPECT_EQ(FormatClockLine(12, 31, 23, 59, fps.c_str()), "FPS : 30.0[12/31 23:59]");
    EXPECT_EQ(FormatFrameRateLine(12.5f, true), "FPS : 12.5 FrameSkip");
}

// The kept lines against the formatters, along a run of frames in which one
// value at a time changes (and then nothing does): a line kept when it should
// have been made again shows up as a difference.
TEST(GameSceneLinesTest, KeptLinesChangeExactlyWhenTheirTextWould) {
    qmtest::ScopedTextTables tables({{0, {"", "/", " ", ":", ""}}});
    COptions options;
    std::memcpy(options.m_block + OPT_TEXT_1, "World A", 7);
    uint16_t version = 103;
    int month = 3, day = 7, hour = 9, minute = 5;
    float rate = 29.96f;
    bool skip = false;
    bool withRate = true;
    // Declared outside the step that fills it, so the second set of texts lasts for the remaining
    // steps, and it is destroyed before the first set.
    std::unique_ptr<qmtest::ScopedTextTables> otherUnits;
    CGameLines lines;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The changes add up from step to step. The server text goes "World A", "World B", "World B!",
    // "Wor". The rate 30.04 still prints as 30.0, like 29.96 before it, while 30.06 prints as
    // 30.1, so a changed value need not change the text but a changed text must be seen.
    const Step steps[] = {
        {"nothing", [] {}},
        {"the version", [&] { version = 104; }},
        {"the server text", [&] { options.m_block[OPT_TEXT_1 + 6] = 'B'; }},
        {"the server text grows", [&] { options.m_block[OPT_TEXT_1 + 7] = '!'; }},
        {"the server text shrinks", [&] { options.m_block[OPT_TEXT_1 + 3] = 0; }},
        {"the minute", [&] { minute = 6; }},
        {"the hour", [&] { hour = 10; }},
        {"the day", [&] { day = 8; }},
        {"the month", [&] { month = 4; }},
        {"the frame rate", [&] { rate = 30.04f; }},
        {"the frame rate, in the last digit only", [&] { rate = 30.06f; }},
        {"frame skipping", [&] { skip = true; }},
        {"the frame rate line switched off", [&] { withRate = false; }},
        {"the frame rate line back", [&] { withRate = true; }},
        {"the unit texts",
         [&] {
             otherUnits = std::make_unique<qmtest::ScopedTextTables>(
                 std::map<int, std::vector<std::string>>{{0, {"", "-", "T", "h", "m"}}});
         }},
        {"nothing again", [] {}},
    };
    for (const Step& step : steps) {
        step.change();
        const std::string rateLine = FormatFrameRateLine(rate, skip);
        EXPECT_EQ(lines.FrameRate(rate, skip), rateLine) << step.what;
        EXPECT_EQ(lines.Version(version, options), FormatVersionLine(version, options)) << step.what;
        const char* shown = withRate ? rateLine.c_str() : nullptr;
        EXPECT_EQ(lines.Clock(month, day, hour, minute, shown),
                  FormatClockLine(month, day, hour, minute, shown))
            << step.what;
    }
}

}  // namespace
