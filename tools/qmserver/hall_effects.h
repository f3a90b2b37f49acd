// The skills of the sample field, used so that their effects show: every
// character entering the field learns them (message 98 a skill), and each
// skill use it asks for (request 19) is answered to every player in the
// field with the use (message 63 without a time) and its hit (message 19,
// which gives the use its length), the skill taken in turn from the list
// (but a skill of a "skill_own" line, answered as itself). A skill with a
// cast is first cast (message 63 with the cast's time) and used once the
// cast time has passed. The world file's lines:
//
//   skills SKILL_ID...       the skills learned on entering (at most 16)
//   cast SKILL_ID TIME_MS    the skill is cast for that long before its use
//   skill_time SKILL_ID TIME how long that skill's use lasts, in tens of
//                            milliseconds (1.2 s without the line)
//   skill_own SKILL_ID       a use under the flag the player has the skill
//                            under is that skill's own (a skill whose script
//                            shows what it does)
#pragma once
#include <cstddef>
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallSkills;

// The skills of all "skills" lines taken, at most (those after are not taught).
inline constexpr size_t EFFECTS_SKILLS_IN_ALL = 32;
std::unique_ptr<CHallFeature> MakeEffectsFeature(const IHallSkills* learned);
