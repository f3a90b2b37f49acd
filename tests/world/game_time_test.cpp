// The shared game time as the clock runs it on: a game minute every five
// seconds, whole hours carried and wrapped at midnight, and a time never set
// that does not jump at its first advance.
#include "world/map/game_time.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

class GameTimeTest : public ::testing::Test {
protected:
    void TearDown() override {
        GameHour = 0;
        GameMinute = 0.0f;
        GameTimeStamp = 0;
    }
    plat::FakeClock m_clock{50000};
    plat::ScopedClock m_scope{m_clock};
};

TEST_F(GameTimeTest, MinutesRunOnAndHoursCarryPastMidnight) {
    struct Case {
        uint8_t hour, minute;
        uint32_t elapsed;
        uint8_t hourAfter;
        int minuteAfter;
    } cases[] = {{23, 59, 10000, 0, 1},
                 {9, 5, 4999, 9, 5},
                 {9, 5, 5000, 9, 6},
                 {10, 30, 3 * 300000 + 25000, 13, 35},
                 {20, 0, 8 * 300000, 4, 0},
                 // A long pause (a day and a half of real time) carries more
                 // hours than a byte holds: 20 + 260 is 16 o'clock, not 0.
                 {20, 0, 260 * 300000, 16, 0},
                 {23, 30, 500 * 300000 + 10000, 19, 32}};
    for (const Case& c : cases) {
        SetGameTime(c.hour, c.minute);
        AdvanceGameTime(GameTimeStamp + c.elapsed);
        EXPECT_EQ(GameHour, c.hourAfter) << int(c.hour) << ":" << int(c.minute) << " + " << c.elapsed;
        EXPECT_EQ(int(GameMinute), c.minuteAfter)
            << int(c.hour) << ":" << int(c.minute) << " + " << c.elapsed;
        EXPECT_EQ(GameTimeStamp, 50000 + c.elapsed);
    }
}

TEST_F(GameTimeTest, ATimeNeverSetStartsAtItsFirstAdvance) {
    AdvanceGameTime(4000000);
    EXPECT_EQ(GameHour, 0);
    EXPECT_EQ(GameMinute, 0.0f);
    EXPECT_EQ(GameTimeStamp, 4000000u);
    AdvanceGameTime(4005000);
    EXPECT_EQ(int(GameMinute), 1);
}

}  // namespace
