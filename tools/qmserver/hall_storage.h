// The private storage and the personal store. World-file lines:
//
//   talk WALKER storage                 talking to the walker opens the
//                                       player's storage (its items, then the
//                                       fee question, 100 gold)
//   storage-item ITEM_ID COUNT NAME...  every character finds the item in
//                                       its storage
//   talk WALKER store LOOK...           talking to the walker sets up the
//                                       player's own store (up to ten NPC
//                                       looks, the signboard variant)
//
// Storage: 5/6/1 [1] takes the fee and opens it (106/6/1); 5/6/3 and 5/6/4
// move an item between the bag and the storage (27 or 28, and 15 or 16);
// 5/6/5 and 5/6/6 move money (8, the money group); 5/6/0, 5/6/2 and 5/129
// are logged. Store: 52/0 opens it (42/1 and the list 42/5), 52/1 and 52/2
// close it (42/6 for 52/2). hall_storage.cpp says more.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
class IHallPurse;

std::unique_ptr<CHallFeature> MakeStorageFeature(IHallBags* bags, IHallPurse* purse);
