#include "effects/base/effect_step.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectStepTest, StepsAreWholePeriodsAndTheRemainderCarriesOver) {
    struct Case {
        uint32_t clock, now, steps, newClock;
    };
    const Case cases[] = {
        {1000, 1000, 0, 1000},                               // no time: no step
        {1000, 1032, 0, 1000},                               // just short of a period
        {1000, 1033, 1, 1033},                               // one period exactly
        {1000, 1100, 3, 1099},                               // a 100 ms frame runs three steps, 1 ms carried
        {1000, 1330, 10, 1330},                              // ten periods
        {1000, 1000 + 33 * 600 + 32, 600, 1000 + 33 * 600},  // a long stall
        {0xFFFFFFF0u, 0x11u, 1, 0x11u},                      // across the wrap of the clock (33 ms)
    };
    for (const Case& c : cases) {
        uint32_t clock = c.clock;
        EXPECT_EQ(TakeEffectSteps(clock, c.now), c.steps) << c.clock << " -> " << c.now;
        EXPECT_EQ(clock, c.newClock) << c.clock << " -> " << c.now;
        EXPECT_EQ(EffectStepsSince(c.clock, c.now), c.steps);
    }
}

TEST(EffectStepTest, StepsAgreeWithTheClockOverAnHour) {
    // The float product never disagrees with the whole periods the clock
    // moves by, so no step is lost or run twice.
    for (uint32_t elapsed = 0; elapsed < 3600000; elapsed += 7) {
        uint32_t clock = 5;
        const uint32_t steps = TakeEffectSteps(clock, 5 + elapsed);
        ASSERT_EQ(steps, elapsed / 33) << elapsed;
        ASSERT_EQ(clock, 5 + steps * 33) << elapsed;
    }
}

TEST(EffectStepTest, AHomingStepStopsOnTheGoalWhenItWouldPassIt) {
    struct Case {
        float x, y, goalX, goalY, speed, wantX, wantY;
        bool arrived;
    };
    const Case cases[] = {
        {0, 0, 300, 0, 30, 30, 0, false},     // a plain step along x
        {270, 0, 300, 0, 30, 300, 0, false},  // lands exactly on the goal: not past it
        {300, 0, 300, 0, 30, 300, 0, true},   // on the goal, the next candidate is farther
        {290, 0, 300, 0, 30, 300, 0, true},   // overshoot: stops on the goal
        {0, 0, 0, -100, 10, 0, -10, false},   // straight up
        {100, 50, 0, 50, 40, 60, 50, false},  // toward -x
    };
    for (const Case& c : cases) {
        const HomingStep step = StepToward(c.x, c.y, c.goalX, c.goalY, c.speed);
        EXPECT_NEAR(step.x, c.wantX, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(step.y, c.wantY, 1e-3) << c.x << "," << c.y;
        EXPECT_EQ(step.arrived, c.arrived) << c.x << "," << c.y;
    }
}

}  // namespace
