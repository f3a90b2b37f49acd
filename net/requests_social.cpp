// Requests of chat, the team, the messenger, clubs, the fortress board and
// the room lobbies.
#include "core/config.h"
#include "net/game_session.h"

namespace {

constexpr uint8_t REQUEST_CHAT = 14;
constexpr uint8_t REQUEST_CHAT_TO_NAME = 25;
constexpr uint8_t REQUEST_ONE_CHAT = 26;
constexpr uint8_t REQUEST_TEAM = 46;
constexpr uint8_t REQUEST_MESSENGER = 55;
constexpr uint8_t REQUEST_CHAT_COMMAND = 59;
constexpr uint8_t REQUEST_CLUB = 61;
constexpr uint8_t REQUEST_FORTRESS = 72;
constexpr uint8_t REQUEST_ROOM = 81;

// The chat kinds that name their target.
constexpr uint8_t CHAT_WHISPER = 0;
constexpr uint8_t CHAT_ONE_TO_ONE = 19;
// The first client version whose club creation carries the option byte.
constexpr uint16_t CLUB_OPTION_VERSION = 191;

// Null and empty count alike as no text. The null test has to stay first, since the second test
// reads the character.
bool HasText(const char* text) {
    return text && text[0] != 0;
}

// [81][lobby][3][command]: the waiting room.
CPacketWriter WaitRoom(uint8_t lobby, uint8_t command) {
    // The command goes in as a fourth byte, after the three the constructor takes: WaitRoom(2, 5)
    // starts a message with 81, 2, 3, 5.
    CPacketWriter request(REQUEST_ROOM, lobby, 3);
    request.PutByte(command);
    return request;
}

}  // namespace

// ---- Chat ----

bool CGameSession::SendChat(uint8_t kind, const char* text) {
    CPacketWriter request(REQUEST_CHAT, kind);
    // Only kind 0 carries the text. With another kind the text argument is ignored and the message
    // ends after the kind.
    if (kind == 0) request.PutTextWithZero(text);
    return QueueMessage(request);
}

bool CGameSession::SendChatToName(const char* name, const char* text, uint8_t kind) {
    CPacketWriter request(REQUEST_CHAT_TO_NAME, kind);
    // For the other kinds the name is left out altogether, not sent empty, so the text follows the
    // kind directly.
    if (kind == CHAT_WHISPER || kind == CHAT_ONE_TO_ONE) request.PutText(name);
    return QueueMessage(request.PutText(text));
}

// Kind 21 shares request 25 with SendChatToName but needs an id in front of the text, which that
// method would not write. Kinds 22 and 23 below have their own methods for the same reason.
bool CGameSession::SendMessageBoxReply(uint32_t id, const char* answer) {
    return QueueMessage(CPacketWriter(REQUEST_CHAT_TO_NAME, 21).PutDword(id).PutText(answer));
}

bool CGameSession::SendReplyText(uint32_t replyId, const char* echo, const char* text) {
    return QueueMessage(
        CPacketWriter(REQUEST_CHAT_TO_NAME, 22).PutDword(replyId).PutText(echo).PutText(text));
}

// The channel is a byte ahead of the text, in the place where a whisper has the name.
bool CGameSession::SendChannelChat(uint8_t channel, const char* text) {
    return QueueMessage(CPacketWriter(REQUEST_CHAT_TO_NAME, 23).PutByte(channel).PutText(text));
}

// The sub-code decides which arguments are used: 0 sends text and flag, 1 the text, 2 a digit
// taken from the text and 3 nothing more. An unknown sub-code returns false without queueing.
bool CGameSession::SendOneChatCommand(uint8_t sub, const char* text, uint8_t flag) {
    CPacketWriter request(REQUEST_ONE_CHAT, sub);
    switch (sub) {
        case 0:
            request.PutText(text).PutByte(flag);
            break;
        case 1:
            request.PutText(text);
            break;
        case 2:
            // The switch is the text "0" or "1"; anything else is not a choice.
            if (!text || (text[0] != '0' && text[0] != '1')) return false;
            // Sends the number and not the character, so "1" goes out as byte 1. Only the first
            // character is looked at: "10" also gives 1.
            request.PutByte(uint8_t(text[0] - '0'));
            break;
        case 3:
            break;
        default:
            return false;
    }
    return QueueMessage(request);
}

bool CGameSession::SendOptionFlags(uint8_t mode, const uint8_t* keys, const uint8_t* values, size_t count) {
    CPacketWriter request(27, mode);
    // Only mode 0 carries the entries; another mode sends the mode byte alone, and the count is
    // then not checked.
    if (mode == 0) {
        request.PutByte(uint8_t(count)).PutEntries(count, keys, values);
        // The count byte above would wrap, 256 becoming 0, so a larger count marks the request as
        // failed instead of letting a wrong number stand before the entries.
        if (count > UINT8_MAX) request.Fail();
    }
    return QueueMessage(request);
}

bool CGameSession::SendEmoticon(uint8_t number) {
    return QueueMessage(CPacketWriter(35).PutByte(number));
}

bool CGameSession::SendOneChatListRequest() {
    return QueueMessage(CPacketWriter(47));
}

// Kind 0 requires a text and kind 2 sends the value. The remaining accepted kinds send only the
// kind byte and ignore both arguments.
bool CGameSession::SendChatCommand(uint8_t kind, const char* text, uint32_t value) {
    CPacketWriter request(REQUEST_CHAT_COMMAND, kind);
    switch (kind) {
        case 0:
            if (!HasText(text)) return false;
            request.PutText(text);
            break;
        case 2:
            request.PutDword(value);
            break;
        // Kind 3 is refused outright, so the caller gets false and nothing is queued.
        case 3:
            return false;
        default:
            break;
    }
    return QueueMessage(request);
}

// ---- Team ----

bool CGameSession::SendTeamInvite(const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_TEAM, 1).PutText(name));
}

// The answer byte lies between two texts: the inviter's name comes first and the player's own name
// last.
bool CGameSession::SendTeamInviteReply(const char* inviterName, uint8_t answer, const char* ownName) {
    return QueueMessage(CPacketWriter(REQUEST_TEAM, 2).PutText(inviterName).PutByte(answer).PutText(ownName));
}

// The invitee comes before the team name. Both are plain texts, so the compiler does not notice
// swapped arguments.
bool CGameSession::SendTeamCreate(const char* inviteeName, const char* teamName, uint8_t sharing) {
    return QueueMessage(
        CPacketWriter(REQUEST_TEAM, 3).PutText(inviteeName).PutText(teamName).PutByte(sharing));
}

bool CGameSession::SendTeamAddMember(const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_TEAM, 4).PutText(name));
}

bool CGameSession::SendTeamRemoveMember(const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_TEAM, 6).PutText(name));
}

bool CGameSession::SendTeamChangeLeader(const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_TEAM, 7).PutText(name));
}

bool CGameSession::SendTeamCancelInvite(const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_TEAM, 9).PutText(name));
}

bool CGameSession::SendTeamShareMode(uint8_t mode) {
    return QueueMessage(CPacketWriter(REQUEST_TEAM, 10).PutByte(mode));
}

// ---- Messenger ----

bool CGameSession::SendMessengerStateRequest() {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 0));
}

bool CGameSession::SendMessengerListRequest() {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 1));
}

// The name precedes the group here and in the other buddy commands that carry both;
// SendMessengerSetGroupName has the group first.
bool CGameSession::SendMessengerAddBuddy(const char* name, uint8_t group) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 2).PutText(name).PutByte(group));
}

// Accepting needs the resource id and a further byte, while SendMessengerRefuseBuddyRequest sends
// only the two names, in the same order.
bool CGameSession::SendMessengerAcceptBuddyRequest(const char* memberName, const char* charName,
                                                   uint32_t resourceId, uint8_t value) {
    CPacketWriter request(REQUEST_MESSENGER, 3);
    request.PutText(memberName).PutText(charName).PutDword(resourceId).PutByte(value);
    return QueueMessage(request);
}

bool CGameSession::SendMessengerRefuseBuddyRequest(const char* memberName, const char* charName) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 4).PutText(memberName).PutText(charName));
}

bool CGameSession::SendMessengerDeleteBuddy(const char* name, uint8_t group) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 5).PutText(name).PutByte(group));
}

bool CGameSession::SendMessengerSetGroupName(uint8_t group, const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 6).PutByte(group).PutText(name));
}

bool CGameSession::SendMessengerDeleteGroup(uint8_t group) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 7).PutByte(group));
}

bool CGameSession::SendMessengerMoveBuddy(const char* name, uint8_t group) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 8).PutText(name).PutByte(group));
}

// Has the same body as SendMessengerMoveBuddy, so only the sub-code, 9 instead of 8, separates the
// two.
bool CGameSession::SendMessengerAssignGroup(const char* name, uint8_t group) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 9).PutText(name).PutByte(group));
}

bool CGameSession::SendMessengerConfirmRequest(const char* name, uint8_t value) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 10).PutText(name).PutByte(value));
}

// Unlike SendMessengerConfirmRequest, carries no value after the name.
bool CGameSession::SendMessengerDeclineRequest(const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_MESSENGER, 11).PutText(name));
}

// ---- Clubs and the fortress board ----

bool CGameSession::SendClubCreate(uint8_t kind, uint8_t option, const char* name, uint16_t minLevel,
                                  uint16_t maxLevel, const char* homepage, const char* introduction) {
    CPacketWriter request(REQUEST_CLUB, 1);
    request.PutByte(kind);
    // The option byte moves whatever follows it by one, so it is written only from client version
    // 191 on. ClubCreateTextRoom makes the same test and must stay in step.
    if (g_config.m_clientVersion >= CLUB_OPTION_VERSION) request.PutByte(option);
    // The three club texts are written with their own limits, besides which their sum has to fit
    // the room that ClubCreateTextRoom reports.
    request.PutText(name, CLUB_NAME_LIMIT).PutWord(minLevel).PutWord(maxLevel);
    request.PutText(homepage, CLUB_HOMEPAGE_LIMIT).PutText(introduction, CLUB_INTRODUCTION_LIMIT);
    return QueueMessage(request);
}

// Gives the number of bytes the name, the homepage and the introduction of SendClubCreate may take
// together. A field added to that message has to be added to this sum too.
size_t CGameSession::ClubCreateTextRoom() {
    // Opcode and sub-code, the kind (and the option), a length byte for each
    // text and the two levels.
    const size_t fixed = 2 + 1 + (g_config.m_clientVersion >= CLUB_OPTION_VERSION ? 1 : 0) + 3 + 2 * 2;
    return MAX_MESSAGE_LENGTH - fixed;
}

bool CGameSession::SendClubCommand2(uint8_t club) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 2).PutByte(club));
}

bool CGameSession::SendClubSettings(uint8_t club, uint16_t minLevel, uint16_t maxLevel, const char* homepage,
                                    const char* introduction) {
    // Starts with the club byte and has neither the name nor the kind, so these settings can
    // change the levels and the two texts only.
    CPacketWriter request(REQUEST_CLUB, 3);
    request.PutByte(club).PutWord(minLevel).PutWord(maxLevel);
    request.PutText(homepage, CLUB_HOMEPAGE_LIMIT).PutText(introduction, CLUB_INTRODUCTION_LIMIT);
    return QueueMessage(request);
}

bool CGameSession::SendClubSetMark(uint8_t club, uint8_t value, uint32_t emblem) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 4).PutByte(club).PutByte(value).PutDword(emblem));
}

bool CGameSession::SendClubJoin(uint8_t value, const char* clubName, const char* charName, uint8_t value2) {
    CPacketWriter request(REQUEST_CLUB, 5);
    // The club name has a join limit of its own here, separate from the limit used at creation;
    // the character name is put without an explicit one.
    request.PutByte(value).PutText(clubName, CLUB_JOIN_NAME_LIMIT).PutText(charName).PutByte(value2);
    return QueueMessage(request);
}

bool CGameSession::SendClubCommand6(uint8_t club, const char* clubName, const char* name) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 6).PutByte(club).PutText(clubName).PutText(name));
}

bool CGameSession::SendClubSetNick(uint8_t club, const char* memberName, const char* nickname) {
    CPacketWriter request(REQUEST_CLUB, 7);
    // Only the nickname is given a limit; the member name is put as it comes.
    request.PutByte(club).PutText(memberName).PutText(nickname, CLUB_NICKNAME_LIMIT);
    return QueueMessage(request);
}

bool CGameSession::SendClubCommand8(uint8_t club, const char* memberName, uint8_t value) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 8).PutByte(club).PutText(memberName).PutByte(value));
}

bool CGameSession::SendClubCommand9(uint8_t club, const char* memberName, uint8_t value) {
    // An empty member name is refused here, whereas SendClubCommand8, with the same body, leaves
    // the name unchecked.
    if (!HasText(memberName)) return false;
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 9).PutByte(club).PutText(memberName).PutByte(value));
}

// Sub-codes 11 to 14 share one body, the club and a value, so a wrong sub-code would still give a
// well-formed message.
bool CGameSession::SendClubCommand11(uint8_t club, uint8_t value) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 11).PutByte(club).PutByte(value));
}

bool CGameSession::SendClubCommand12(uint8_t club, uint8_t value) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 12).PutByte(club).PutByte(value));
}

bool CGameSession::SendClubCommand13(uint8_t club, uint8_t value) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 13).PutByte(club).PutByte(value));
}

bool CGameSession::SendClubCommand14(uint8_t club, uint8_t value) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 14).PutByte(club).PutByte(value));
}

bool CGameSession::SendClubJoinRequest(uint8_t value, const char* clubName) {
    // A null or empty club name returns false before a message is built.
    if (!HasText(clubName)) return false;
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 16).PutByte(value).PutText(clubName));
}

bool CGameSession::SendClubNotice(uint8_t club, uint8_t value, const char* text) {
    // An empty notice is refused, so this method cannot be used to send a blank text.
    if (!HasText(text)) return false;
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 19).PutByte(club).PutByte(value).PutText(text));
}

bool CGameSession::SendClubTextRequest(uint8_t club, uint8_t kind) {
    // The kinds run from 0 to 3; the type is unsigned, so the upper bound is the only test needed.
    if (kind > 3) return false;
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 20).PutByte(club).PutByte(kind));
}

// The permissions travel as a full 32-bit value after the two bytes.
bool CGameSession::SendClubPermissions(uint8_t club, uint8_t value, uint32_t permissions) {
    return QueueMessage(CPacketWriter(REQUEST_CLUB, 22).PutByte(club).PutByte(value).PutDword(permissions));
}

bool CGameSession::SendFortressBoardRequest0() {
    return QueueMessage(CPacketWriter(REQUEST_FORTRESS, 0));
}

bool CGameSession::SendFortressCancelWar() {
    return QueueMessage(CPacketWriter(REQUEST_FORTRESS, 1));
}

bool CGameSession::SendFortressBoardRequest2() {
    return QueueMessage(CPacketWriter(REQUEST_FORTRESS, 2));
}

// ---- Room lobbies ----

bool CGameSession::SendRoomListRequest(uint8_t lobby) {
    // In request 81 the lobby comes before the sub-code: 0 asks for the list, 1 creates a room, 2
    // joins one and 3 leads to the waiting-room commands.
    return QueueMessage(CPacketWriter(REQUEST_ROOM, lobby, 0));
}

bool CGameSession::SendTJSRoomCreate(uint8_t lobby, const char* title, const char* password, uint8_t players,
                                     uint8_t minLevel, uint8_t maxLevel, uint8_t mode, uint8_t map) {
    // Opens with the same three bytes as SendCTFRoomCreate, although the bodies differ after the
    // levels. Of these bytes only the lobby can tell the layouts apart, so the caller must pass
    // the lobby that belongs to the method.
    CPacketWriter request(REQUEST_ROOM, lobby, 1);
    request.PutText(title).PutText(password);
    request.PutByte(players).PutByte(minLevel).PutByte(maxLevel).PutByte(mode).PutByte(map);
    return QueueMessage(request);
}

bool CGameSession::SendCTFRoomCreate(uint8_t lobby, const char* title, const char* password, uint8_t players,
                                     uint8_t minLevel, uint8_t maxLevel, uint8_t map, uint32_t bet,
                                     uint8_t mode) {
    CPacketWriter request(REQUEST_ROOM, lobby, 1);
    request.PutText(title).PutText(password);
    // The map comes before the mode here, with the 32-bit bet between them; the TJS form ends with
    // mode and then map and has no bet.
    request.PutByte(players).PutByte(minLevel).PutByte(maxLevel).PutByte(map).PutDword(bet).PutByte(mode);
    return QueueMessage(request);
}

// The password field is part of the message for any room, so a room without one still needs a text
// argument.
bool CGameSession::SendRoomJoin(uint8_t lobby, uint8_t room, const char* password) {
    return QueueMessage(CPacketWriter(REQUEST_ROOM, lobby, 2).PutByte(room).PutText(password));
}

bool CGameSession::SendWaitRoomStart(uint8_t lobby) {
    return QueueMessage(WaitRoom(lobby, 0));
}

// The same command 0 as SendWaitRoomStart with a text added; the lobby has to be one that expects
// the longer form.
bool CGameSession::SendTJSWaitRoomStart(uint8_t lobby, const char* text) {
    return QueueMessage(WaitRoom(lobby, 0).PutText(text));
}

bool CGameSession::SendWaitRoomReady(uint8_t lobby) {
    return QueueMessage(WaitRoom(lobby, 1));
}

bool CGameSession::SendWaitRoomPlayerCommand(uint8_t lobby, const char* name) {
    return QueueMessage(WaitRoom(lobby, 2).PutText(name));
}

bool CGameSession::SendWaitRoomLeave(uint8_t lobby) {
    return QueueMessage(WaitRoom(lobby, 3));
}

// Chat is command 5, while leaving is 3, so the numbers have a gap that must be kept.
bool CGameSession::SendWaitRoomChat(uint8_t lobby, const char* text) {
    return QueueMessage(WaitRoom(lobby, 5).PutText(text));
}

// Sends no team: the message holds only the lobby and the command, so the caller cannot name the
// team it wants.
bool CGameSession::SendWaitRoomTeamChange(uint8_t lobby) {
    return QueueMessage(WaitRoom(lobby, 6));
}
