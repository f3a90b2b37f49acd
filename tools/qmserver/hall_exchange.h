// Players the server plays itself, for trying what one player does with
// another. The world file's lines
//
//   player NAME RESOURCE X Y          a player of that name and character
//                                     resource stands on the tile
//   player-offer NAME ITEM_ID COUNT ITEM_NAME...
//                                     what it offers in an exchange
//   player-money NAME AMOUNT          the money it offers
//
// hall_exchange.cpp says which requests it takes.
#pragma once
#include <memory>

#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_feature.h"
#include "tools/qmserver/hall_items.h"

std::unique_ptr<CHallFeature> MakeExchangeFeature(IHallBags* bags, IHallPurse* purse);
