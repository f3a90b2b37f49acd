// Equipment abilities at an NPC whose function word has bit 4 (a "shop"
// line with 16). World-file lines:
//
//   equip-ability ID KIND ORDER MONEY SECOND [MATERIAL COUNT]... NAME...
//                                       an ability of the table
//                                       "EquipmentAbility.meta" (up to three
//                                       materials), announced with message
//                                       24 when a character enters the field
//                                       and sent on request 15/2
//
// Requests: 5/11/0 (the window opened) is logged; 5/11/1 [u8 bag slot]
// gives the item there its ability slots (message 15: flags 1, no
// abilities); 5/11/2 [u8 bag slot][u8 n][n digits] puts the ability into
// the item's next slot (15) and takes its money (8). hall_ability.cpp says
// more.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
class IHallPurse;

std::unique_ptr<CHallFeature> MakeAbilityFeature(IHallBags* bags, IHallPurse* purse);
