// The effects' clock and their one way of moving an object toward a goal.
// Moving effects advance in whole steps of 33 ms: a slow frame runs several
// steps, a fast one none, and the remainder of a step carries over.
#pragma once
#include <cstdint>

inline constexpr uint32_t EFFECT_STEP_MS = 33;
inline constexpr float EFFECT_STEPS_PER_MS = 0.030303031f;
// Degrees to radians with pi taken as 3.141592.
inline constexpr double EFFECT_DEGREES_TO_RADIANS = 0.0174532888;

// The whole steps between the step clock and now (elapsed x 0.030303031,
// truncated); the clock moves to now - (elapsed mod 33).
uint32_t TakeEffectSteps(uint32_t& stepClock, uint32_t now);
// The whole steps since a time, the time left where it is.
uint32_t EffectStepsSince(uint32_t since, uint32_t now);

// One step of an object at (x, y) toward the goal at the given speed.
struct HomingStep {
    float x = 0.0f;
    float y = 0.0f;
    bool arrived = false;  // the step stopped on the goal
};
// The candidate is the point speed pixels further along the angle to the
// goal; when the candidate lies farther from the object than the goal does,
// the step ends on the goal and has arrived.
HomingStep StepToward(float x, float y, float goalX, float goalY, float speed);
