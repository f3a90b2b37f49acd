// Clubs on the local server: the clubs of the world file and their members.
// A member whose map is ready gets the club's information (67/16, with the
// member's grade) and the member list (67/17).
//
// World-file lines:
//   club NUMBER LEVEL POINTS EMBLEM NAME...    a club (number 1-255, emblem 0-75);
//                                              the club allows every action
//   member NUMBER GRADE RESOURCE LEVEL POINTS NAME
//                                              a member of club NUMBER: grade 1
//                                              master, 2 sub-leader, 3 member,
//                                              4 applicant; its character's
//                                              resource id, level and points
//   club-money NUMBER AMOUNT                   the money in the club's storage
//   club-vote NUMBER                           the master has asked the members
//                                              to dissolve the club: the vote
//                                              runs (flag 6 of each member's
//                                              entry until his yes, 61/12)
//   stored NUMBER ITEM_ID COUNT all|LIMIT DEPOSITOR NAME...
//                                              an item in the club's storage:
//                                              who may take it out (every
//                                              member, else the grade limit:
//                                              0 the master, 65535 the master
//                                              and sub-leaders), who put it in
//   talk WALKER club-storage                   the walker keeps the storage
//   talk WALKER club-make                      talking to the walker (20) offers a
//                                              player of no club to found one:
//                                              67/1 with a = 1 (and b = 0 from
//                                              version 191), the make window
//   talk WALKER club-join NUMBER               talking to the walker shows a player
//                                              of no club club NUMBER to join: its
//                                              information, 67/16 mode 0 (the
//                                              join window)
//
// Requests taken (61, the sub-code and the club's number first):
//   20 [u8 kind]: kinds 0 (the log) and 1 (the notices) as dated lines,
//     2 and 3 (the club's two texts) as text, all 67/20;
//   3 [u16 min][u16 max][text homepage][text introduction] and
//   4 [u8][u32 emblem]: the settings and the emblem change; every member in
//     the field gets 67/16 again;
//   7 [text member][text nickname]: the nickname; the members get 67/5;
//   8 [text member][u8 grade]: the grade (an applicant accepted, a member
//     promoted or demoted); the members get 67/5;
//   19 [u8][text]: a notice dated now; the members get the notices (67/20);
//   6 [text club][text name]: the player's own name leaves the club (67/2 to
//     the player), another's is expelled or refused (67/6 to the members);
//   1 [u8 b from version 191][text name][u16 min][u16 max][text][text]: a
//     player of no club founds one under a name of 1-30 bytes no club has,
//     with levels 1-255 in order, and becomes its master (67/16 and 67/17 to
//     the founder);
//   16 [text club]: a player of no club is shown the club to join (67/16,
//     mode 0);
//   5 [text club][text own name][u8]: the player of no club asks to join
//     (an applicant, grade 4): the members get 67/5, the applicant the
//     club's information with grade 4 and its members (67/16, 67/17);
//   founding, showing and joining are refused, with a notice line (10) to
//   the player, for a member or applicant of a club (in-club), a club that
//   does not exist (no-such-club), a name empty, too long or taken
//   (club-name) and levels out of order (club-levels);
//   any other club request is logged and left unanswered.
//
// The storage: its walker's menu shows the club storage icon (function bit
// 17); requests 5 [u32 NPC, the walker][7][u8 kind] or [10], then the
// action (logged with the NPC's id; another NPC's are not taken): 0 opens
// it for a member (106/7/0, its items as 27, its money 106/7/3 and its log
// 67/20 kind 4; a player of no club gets a notice, 106/7/2), 1 closes,
// 4 [u8 bag slot][u16 count] puts in (the bag's slot 15/16, the item 27),
// 5 [u8 slot][u16 count] takes out to a free bag slot (27 for what is
// left, else 28), 6 and 7 [u32] move money from and to the purse (106/7/3
// and message 8; out only for the master and sub-leaders), 8 [u8 slot][u8
// every member][u16 limit] sets who may take it (the master or the
// depositor; 27 again). Every change adds a line to the log (67/20 kind 4);
// what cannot be done is answered with a notice.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;
class IHallPurse;
class IHallNpcMenus;

std::unique_ptr<CHallFeature> MakeClubsFeature(IHallBags* bags, IHallPurse* purse, IHallNpcMenus* menus);
