// The server's notices and the game time. With the world file's line
// `server-notices`, each character, once its map is first ready, is told:
// the time of day (message 32: 14:25, day), two premium items (38 form 0,
// one in each list) and the shop's news (38 form 2), a clickable ticker
// notice naming Mira (10 kind 24), a question to answer (10 kind 22, reply
// id 7) and the countdown "Harvest" of 90 seconds (78 form 0), which ends
// 30 seconds later (78 form 1, kind 1; `server-notices END_MS` sets that
// time, `server-notices END_MS SECONDS` the countdown's start too). The
// answer (25/22) is logged and thanked in a self-hiding notice (10 kind 17),
// an empty one (declined) only logged; the premium shop request (82/2) is
// logged. A premium item taken (82/1 with its two values) goes into the bag
// (message 15) and stays taken; the list asked for again (82/0) is sent
// without it (38 form 0). An item not waiting is refused.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
class IHallPetNames;
// The premium items taken go into the bags; the answer to the question
// names the player's pet, when he has one (a world with `pets`).
std::unique_ptr<CHallFeature> MakeNoticesFeature(IHallBags* bags, IHallPetNames* pets);
