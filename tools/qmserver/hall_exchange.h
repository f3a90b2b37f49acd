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

// The id of the server's n-th player (its "player" line, counted from 0).
inline constexpr uint32_t HALL_FIRST_BOT_ID = 700000;

std::unique_ptr<CHallFeature> MakeExchangeFeature(IHallBags* bags, IHallPurse* purse);
