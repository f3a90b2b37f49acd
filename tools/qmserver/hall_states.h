// Skills that lay a status on a character (a buff, an ailment): a use of one
// (request 19, by the flag it was learned under) is shown to every player in
// the field as a use without hits (messages 63 and 19), then the status
// begins on its target (message 44: the character, the level it was used at,
// the skill and how long it lasts) and, when its time is up, ends (message
// 45: the character and the skill). A use on a status the target carries
// begins it anew for its whole time. The target is the one the use names
// (the user's own id for a skill on oneself; none named: the user), which
// must be the user, a player in the field or a walker, within SKILL_REACH_TILES
// of the user (the hall refuses any other). Players who come into the field later are not told of statuses
// already running. The world file's line:
//
//   state SKILL_ID TIME_MS   the skill lays its status for that long
//                            (10 ms to 10 minutes)
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallSkills;

std::unique_ptr<CHallFeature> MakeStatesFeature(const IHallSkills* skills);
