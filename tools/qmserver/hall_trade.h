// NPC services: a walker's shop and every walker's menu. The world file's lines
//
//   shop WALKER FLAGS                  the walker serves the function word
//                                      FLAGS (bit 0 buy, 1 sell, 2 repair,
//                                      3 mix, 7 heal) to a right click
//   goods WALKER ITEM_ID PRICE WEIGHT NAME...
//                                      the walker sells the item at the price
//
// hall_trade.cpp says which requests it takes.
#pragma once
#include <cstdint>
#include <memory>

#include "tools/qmserver/hall_character.h"
#include "tools/qmserver/hall_feature.h"
#include "tools/qmserver/hall_items.h"

// The walkers' menus (message 106/0, the answer to request 5/0): the one
// place that keeps each walker's function word. A walker's `shop` lines add
// their bits, and so does every feature for the walkers that keep its
// service (the account transfer bit 10, the magic roulette bit 26).
class IHallNpcMenus {
public:
    virtual ~IHallNpcMenus() = default;
    virtual void AddFunctions(uint32_t walkerId, uint32_t bits) = 0;
};

std::unique_ptr<CHallFeature> MakeTradeFeature(IHallBags* bags, IHallPurse* purse);
// The trade feature's menus (null for any other feature).
IHallNpcMenus* HallNpcMenusOf(CHallFeature* feature);
