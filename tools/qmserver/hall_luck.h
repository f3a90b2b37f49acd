// Games of luck: the magic roulette at a walker and gambambo against one of
// the server's own players or another player. The world file's lines
//
//   roulette WALKER ITEM_ID PRICE NEW_NAME...
//                                     the walker's roulette changes a bag
//                                     item ITEM_ID for the price: it keeps
//                                     its id and takes the new name (one
//                                     line an item)
//   gambambo PLAYER ITEM_ID COUNT BET ITEM_NAME...
//                                     the server's player (a "player" line)
//                                     takes gambambo invitations and stakes
//                                     the item and the bet
//
// The walker's menu (106/0, hall_trade.h) gets the roulette's bit 26 of the
// function word. Roulette (request 5, function 8): 5/8/0 is logged; 5/8/1
// [1][u16 bag slot][0] takes the price (message 8) and renames the slot's
// item (message 15) when a line names that item and the money covers it. Gambambo (request 78, group 1): an
// invitation (78/1/0) of such a player within the player's sight is accepted (36/1/1) and the player stakes
// (36/1/2 and 36/1/4 on side 1); the client's stakes (78/1/2, 78/1/3, 78/1/4) come back on side 0 (36/1/2,
// 36/1/3, 36/1/4); ready (78/1/5) takes the stakes from the bag (15, 16) and the bet from the purse (8) and
// is answered for the client and then for the server's player (36/1/5 sides 0 and 1); a choice (78/1/6)
// meets the server player's, drawn from the server's seed (36/1/6: 1 a draw, chosen again; 0 a win, the
// stakes come back with the other side's; 2 a loss). 78/1/7 ends the game, giving back the stakes of a
// round not decided; walking out of the server player's sight ends it too (36/1/7).
//
// Gambambo between two players in the field: 78/1/0 naming the other's character asks him (36/1/0), his
// answer (78/1/1) is told to the inviter (36/1/1 flag 0) or opens the game for both (36/1/1 flag 1, each
// with the other's id). Each side's stakes show on side 0 to him and side 1 to the other; a change takes
// back the other's ready (36/1/8); the second ready takes both sides' stakes and bets; once both chose,
// the choices decide the round (36/1/6 to each as it stands for him) and the winner takes both sides'
// stakes. A leave, a hang-up or a walk off the other's screen ends it for both (36/1/7 and a notice).
// Every request taken is logged as 5/8/A or 78/1/S.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
class IHallPurse;
class IHallNpcMenus;

std::unique_ptr<CHallFeature> MakeLuckFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus);
