// The room lobbies (37) and the small games: gambambo, fishing, cookbook (36).
//
// 37: sub 0 the room list of a lobby ("TJS_ROOMLIST" for kind 0, else
// "CTF_ROOMLIST", made hidden when missing, shown when hidden, emptied and
// refilled; the lobby's number and flag kept in the session), 1 the new-room
// answer, 2 the join answer, 3 the waiting room (operation 4 makes it). A
// lobby number that is not the TJS lobby's means the CTF windows.
// 36: group 1 "GAMBAMBO_WIN" (made hidden when missing; an invitation is
// refused at once when the user's option says so), group 2 "Fishing_Window",
// group 3 "COOKING_COOKBOOK_WINDOW".
// Both do nothing while the connection is closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGameSession;
class CPacketReader;

enum : uint8_t {
    SERVER_MINI_GAME = 36,
    SERVER_ROOM = 37,
};

// The option byte that refuses gambambo invitations.
inline constexpr size_t OPTION_REFUSE_GAMBAMBO = 24;
// The refusal notice's format: row 634 of text table 14.
inline constexpr int GAMBAMBO_TEXT_TABLE = 14;
inline constexpr int GAMBAMBO_TEXT_REFUSED_ROW = 634;
inline constexpr char UNKNOWN_USER[] = "Unknown User";

void HandleRoomMessage(CGameSession& session, uint8_t code, CPacketReader& body);

// ---- Writers of message 37 (the local server and the tests) ----

// A room of either lobby; the CTF rooms carry the map, bet and mode after
// count c, the TJS rooms a spare byte and the map.
struct CLobbyRoom {
    uint8_t number = 0;
    std::string title;
    uint8_t state = 1;  // CTF: 1 listed
    uint8_t countA = 0;
    uint32_t orderKey = 0;
    uint8_t minLevel = 0, maxLevel = 255;
    uint8_t countC = 0;
    uint8_t map = 0;
    uint32_t bet = 0;
    uint8_t mode = 0;
};
// A member of a waiting room: TJS (owner, ready, type, extra), CTF (owner,
// ready, -, -, team).
struct CLobbyMember {
    std::string name;
    uint8_t owner = 0, ready = 0, type = 0, extra = 0, team = 0;
};
std::vector<uint8_t> WriteRoomList(uint8_t lobby, bool tjs, bool stay, const std::vector<CLobbyRoom>& rooms);
// Sub-code 1 (new room) or 2 (join); result 0 refuses.
std::vector<uint8_t> WriteRoomAnswer(uint8_t subCode, uint8_t lobby, uint8_t result);
// Sub-code 3: command 0 the start result.
std::vector<uint8_t> WriteWaitRoomStart(uint8_t lobby, uint8_t result);
// Command 1 a member's ready flag, 6 a CTF member's team.
std::vector<uint8_t> WriteWaitRoomMemberValue(uint8_t command, uint8_t lobby, const std::string& name,
                                              uint8_t value);
std::vector<uint8_t> WriteWaitRoomLeft(uint8_t lobby, const std::string& name);
std::vector<uint8_t> WriteWaitRoomMembers(uint8_t lobby, bool tjs, const std::vector<CLobbyMember>& members);
std::vector<uint8_t> WriteWaitRoomChat(uint8_t lobby, const std::string& name, const std::string& text);
void HandleMiniGameMessage(CGameSession& session, uint8_t code, CPacketReader& body);

// The fishing messages as a server writes them: [36][2][0][show], the
// cast's answer [36][2][1][1][seconds][u16 x][u16 y] (or [0] refused), and
// the result [36][2][3][result] with [u32 item] when it is 0 (a catch).
std::vector<uint8_t> WriteFishingShow(uint8_t show);
std::vector<uint8_t> WriteFishingCast(bool accepted, uint8_t seconds, uint16_t tileX, uint16_t tileY);
std::vector<uint8_t> WriteFishingResult(uint8_t result, uint32_t itemId);

// The cookbook's list as a server writes it: [36][3][book][n][n x u32 dish id].
std::vector<uint8_t> WriteCookbookList(uint8_t book, const std::vector<uint32_t>& dishes);

// Gambambo as a server writes it, [36][1][sub-code]...: 0 an invitation
// (the inviter); 1 the answer to an
// invitation (the character, accepted or not); 2 a staked item of a side's
// slot (its name, no expiry, the count); 3 the slot emptied; 4 a side's bet;
// 5 a side ready, 6 the round's result, 8 a side's ready taken back; 7 the
// game closed.
std::vector<uint8_t> WriteGambamboInvite(uint32_t inviterId);
std::vector<uint8_t> WriteGambamboAnswer(uint32_t charId, bool accepted);
std::vector<uint8_t> WriteGambamboItem(uint8_t side, uint8_t slot, uint32_t itemId, const std::string& name,
                                       uint16_t count);
std::vector<uint8_t> WriteGambamboSlotCleared(uint8_t side, uint8_t slot);
std::vector<uint8_t> WriteGambamboBet(uint8_t side, uint32_t amount);
std::vector<uint8_t> WriteGambamboStep(uint8_t subCode, uint8_t value);
std::vector<uint8_t> WriteGambamboClosed();
