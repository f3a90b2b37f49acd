// The fight club on the local server. The world file's line
//
//   talk WALKER fight-club      the walker is the arena's marshal
//
// Talking to the marshal (request 20) shows the arena's figures (106/9/1).
// Requests 5 [u32 NPC (0 or the marshal)][9], then the action:
//   1: the figures again (106/9/1);
//   2 [u8 mode] (mode 1: [u16 n][n names]): the entry, single (0) or with a
//     team of the club: the wait (106/9/4, the marshal, the mode, the place
//     in the queue and the entries waiting), and, three seconds later, the
//     match: the player's own character's action 6 (message 26: the start
//     notice plays) and the end of the wait (106/9/3);
//   3 [u8]: the player leaves the queue (no match follows).
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

std::unique_ptr<CHallFeature> MakeArenaFeature();
