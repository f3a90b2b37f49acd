// The account transfer (request 70). The world file's line
//
//   transfer WALKER
//
// makes the walker offer it: its menu (106/0, hall_trade.h) gets the
// function word's bit 10, the account window's. A transfer (70: the
// receiver's name, an amount, the bag slots and counts) takes the pieces
// from the sender's bag (15 or 16 a slot) and the amount from the money (8)
// when the bag and the money hold them all, and refuses it whole otherwise;
// the log names it ("<- 70 sends 1500 and 2 items to Bramble").
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
class IHallPurse;
class IHallNpcMenus;

std::unique_ptr<CHallFeature> MakeTransferFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus);
