/*
 * Turns elapsed milliseconds into whole movement steps and works out one homing step at a time,
 * keeping no state of its own.
 */
#include "effects/base/effect_step.h"

#include <cmath>

#include "core/util.h"

uint32_t TakeEffectSteps(uint32_t& stepClock, uint32_t now) {
    const uint32_t elapsed = now - stepClock;
    stepClock = now - elapsed % EFFECT_STEP_MS;
    // The clock is already overwritten, so its old value is rebuilt as now - elapsed; 100 ms gives
    // 3 steps and carries 1 ms.
    return EffectStepsSince(now - elapsed, now);
}

uint32_t EffectStepsSince(uint32_t since, uint32_t now) {
    return uint32_t(float(now - since) * EFFECT_STEPS_PER_MS);
}

HomingStep StepToward(float x, float y, float goalX, float goalY, float speed) {
    const double angle = double(GetAngle(x, y, goalX, goalY)) * EFFECT_DEGREES_TO_RADIANS;
    HomingStep step;
    step.x = x + speed * float(std::cos(angle));
    step.y = y + speed * float(std::sin(angle));
    if (GetDistance(x, y, step.x, step.y) > GetDistance(x, y, goalX, goalY)) {
        step.x = goalX;
        step.y = goalY;
        step.arrived = true;
    }
    return step;
}
