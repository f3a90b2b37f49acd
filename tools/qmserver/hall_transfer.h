// The account transfer (request 70). The world file's line
//
//   transfer WALKER
//
// makes the walker offer it: request 5/0 to it is answered with its menu
// (message 106/0 with the function word's bit 10, the ATS window's) and
// 5/129 logged. A transfer (70: the receiver's name, an amount, the bag
// slots and counts) takes the pieces from the sender's bag (15 or 16 a slot)
// and the amount from the money (8) when the bag and the money hold them
// all, and refuses it whole otherwise; the log names it ("<- 70 sends 1500
// and 2 items to Bramble").
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
class IHallPurse;

std::unique_ptr<CHallFeature> MakeTransferFeature(IHallBags* bags, IHallPurse* purse);
