// The fortress boards (request 72, answered by message 35). World lines:
//
//   fortress WALKER NAME...          the walker keeps the board of the fortress
//                                    NAME (his menu's bit 31 comes from his shop line)
//   fortress-holder WALKER NUMBER ITEM MEMBERS WINS LEVEL POINTS RANK RANKS
//                                    club NUMBER (a club line) holds the walker's
//                                    fortress: its name and emblem come from the
//                                    club line, ITEM (0 none, 1-3) is the item it
//                                    keeps, the rest are the figures the board prints
//   fortress-war WALKER NUMBER       club NUMBER has proclaimed war on it
//
// The board's requests name no walker: they are for the fortress of the
// walker whose services (5/0) the player asked for last, else the first one.
// 72/0 answers the board (35, form 0): kind 0, the fortress's name alone,
// while no club holds it, else kind 1 with the holder's record. 72/2 answers
// the clubs that proclaimed war (35, form 2), in the order they did. 72/1,
// from the master of a club of the world file, proclaims war for his club,
// or withdraws it when it is listed; refused for another member (no-club-rank),
// a club the world file does not have (no-such-club), the holder itself or a
// ninth club (war-list). The board asks 72/0 and 72/2 after it.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

std::unique_ptr<CHallFeature> MakeFortressFeature();
