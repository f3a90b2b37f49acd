// Fishing (request 78, category 2). The world file's line
//
//   fishing SECONDS FISH_ITEM_ID TILE_X TILE_Y NAME...
//
// sets the wait before the bite, the fish every strike brings (its name as
// the bag shows it) and the tile the float lands on; each line
//
//   lure ITEM_ID
//
// names an item that serves as a lure. Starting (78/2/0) shows the client's
// fishing window (36/2/0 [1]); a cast (78/2/1 slot) is answered with the
// wait and the float's tile (36/2/1), or refused (36/2/1 [0]) without a
// `fishing` line or when the bag slot holds no lure (nothing, or, when the
// world names lures, another item; any item serves in a world naming none);
// a strike (78/2/2 [1]) puts the fish into the bag (15) and answers the
// catch (36/2/3 [0][fish]), or a full bag's empty hook (result 2); giving up
// (78/2/2 [0]) and ending (78/2/5) are logged.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;

std::unique_ptr<CHallFeature> MakeFishingFeature(IHallBags* bags);
