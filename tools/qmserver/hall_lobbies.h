// The room lobbies on the local server. The world file's lines
//
//   talk WALKER tjs-lobby|ctf-lobby     the walker keeps that lobby
//   room tjs|ctf NUMBER KEY MIN MAX MAP BET MODE STATE TITLE
//                                       a room listed in the lobby (the TJS
//                                       rooms ignore bet, mode and state;
//                                       a CTF room of state 1 is listed)
//   tjs-map NAME                        the TJS lobby's next map name (the
//                                       rooms' map numbers count from 0)
//   room-member NAME TYPE READY         a member the server plays in every
//                                       waiting room, in order (teams 0, 1,
//                                       0, ...; the first owns a joined
//                                       room); none: Rook and Lark, ready
//
// The map names make the table "TeamWarp.meta" (the names in double
// quotes), announced (message 24) when a character enters the field and
// sent when asked for (request 15/2).
// Talking to a lobby's walker (request 20) sends its room list (37/0: the
// TJS lobby is number 1, the CTF lobby 2). Requests 81 [lobby], then:
//   0: the list again;
//   1 (a new room) and 2 (a join): the answer (37/1 or 37/2, 1 for made or
//     joined; a join of a room not in the lobby is refused with 0) and the
//     waiting room (37/3/4): the player with the members the server plays,
//     the player the owner of a room he made;
//   3 [command]: the waiting room of that lobby the player sits in (else
//     refused, not-in-room): 5 [text] the line echoed (37/3/5), 1 the
//     player's ready flag turned (37/3/1), 6 the player's team turned
//     (37/3/6), 3 the player leaves (37/3/3), 2 [name] the owner removes a
//     member of the server's (37/3/3 with its name), 0 (TJS: [text]) the
//     owner starts the room: 37/3/0 with 1 when every member is ready and
//     there are two players (CTF: one in each team), the player then out
//     of the room; refused with 37/3/0 and 0 (not-in-room, not-room-owner,
//     room-not-ready, room-too-few). Others are only logged.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallPurse;
// The purse tells the level and money a room's range and bet ask of a player.
std::unique_ptr<CHallFeature> MakeLobbiesFeature(IHallPurse* purse);
