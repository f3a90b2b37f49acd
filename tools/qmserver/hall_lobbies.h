// The room lobbies on the local server. The world file's lines
//
//   talk WALKER tjs-lobby|ctf-lobby     the walker keeps that lobby
//   room tjs|ctf NUMBER KEY MIN MAX MAP BET MODE STATE TITLE
//                                       a room listed in the lobby (the TJS
//                                       rooms ignore bet, mode and state;
//                                       a CTF room of state 1 is listed)
//   tjs-map NAME                        the TJS lobby's next map name (the
//                                       rooms' map numbers count from 0)
//
// The map names make the table "TeamWarp.meta" (the names in double
// quotes), announced (message 24) when a character enters the field and
// sent when asked for (request 15/2).
// Talking to a lobby's walker (request 20) sends its room list (37/0: the
// TJS lobby is number 1, the CTF lobby 2). Requests 81 [lobby], then:
//   0: the list again;
//   1 (a new room) and 2 (a join): the answer (37/1 or 37/2, 1 for made or
//     joined; a join of a room not in the lobby is refused with 0) and the
//     waiting room (37/3/4): the player with two members the server plays,
//     the player the owner of a room he made;
//   3 [command]: the waiting room: 5 [text] the line echoed (37/3/5), 1 the
//     player's ready flag turned (37/3/1), 6 the player's team turned
//     (37/3/6), 3 the player leaves (37/3/3); others are only logged.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

std::unique_ptr<CHallFeature> MakeLobbiesFeature();
