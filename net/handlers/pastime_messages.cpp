/*
 * Handles the room lobbies (TJS and CTF) and three pastimes: Gambambo, fishing and the cookbook.
 * Each handler picks a branch by the first byte, and the branch reads its fields, checks that the
 * body was long enough and only then posts records to a window or the game scene. The lobby
 * numbers in the session tie the room messages together: a room list stores them, and later
 * answers and waiting-room messages compare against them to choose their windows. The writers
 * build the same messages from the server's side, in the order the branches read.
 */
#include "net/handlers/pastime_messages.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/config.h"
#include "data/game_hooks.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "net/handlers/list_fields.h"
#include "net/handlers/server_windows.h"
#include "net/handlers/trade_messages.h"
#include "net/handlers/window_names.h"
#include "net/handlers/window_records.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

// The window names of one lobby kind; choosing one of the two sets below sends a message to the
// right list, new-room or waiting-room window.
struct LobbyWindows {
    const char* list;
    const char* newRoom;
    const char* waitRoom;
};
constexpr LobbyWindows TJS_WINDOWS = {"TJS_ROOMLIST", "TJS_NEWROOM", "TJS_WAITROOM"};
constexpr LobbyWindows CTF_WINDOWS = {"CTF_ROOMLIST", "CTF_NEWROOM", "CTF_WAITROOM"};

// The refusal of an invitation: [78][1][1][inviter][0].
constexpr uint8_t REQUEST_PASTIME = 78;

// Compares with the TJS number alone, so every other lobby counts as CTF. If a room list stored 3
// for TJS, lobby 3 uses the TJS windows and lobby 4 the CTF ones. The answer depends on a room
// list having come first.
bool IsTjs(const CGameSession& session, uint8_t lobby) {
    return session.m_lobbies.m_tjsNumber == lobby;
}

// The part both lobbies' rooms share: number, title, state, count a, order
// key, level range and count c.
template <class Room>
std::unique_ptr<Room> ReadRoomHead(CPacketReader& body) {
    // Reads only the shared part and does not test for a short body; the caller reads the tail of
    // its kind next and checks the reader at the end.
    auto room = std::make_unique<Room>();
    room->m_number = body.GetByte();
    body.GetString(room->m_title);
    room->m_state = body.GetByte();
    room->m_countA = body.GetByte();
    room->m_orderKey = body.GetDword();
    room->m_minLevel = body.GetByte();
    room->m_maxLevel = body.GetByte();
    room->m_countC = body.GetByte();
    return room;
}

// Replaces the shown list of one lobby. The second byte tells the kind (0 is TJS), so this branch
// does not need the stored numbers and can set them.
void RoomList(CGameSession& session, CPacketReader& body) {
    const uint8_t lobby = body.GetByte();
    const bool tjs = body.GetByte() == 0;
    const bool flag = body.GetByte() != 0;
    const uint8_t count = body.GetByte();
    // Rooms are collected first, so a list cut short posts nothing and leaves the window as it
    // was.
    std::vector<std::unique_ptr<CMsgPayload>> rooms;
    for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
        if (tjs) {
            // The tails differ in length: 2 bytes for TJS (spare, map), 6 for CTF (map, a u32 bet,
            // mode). Reading the wrong one would misplace every later room.
            auto room = ReadRoomHead<CTjsRoomMsg>(body);
            room->m_spare = body.GetByte();
            room->m_map = body.GetByte();
            rooms.push_back(std::move(room));
        } else {
            auto room = ReadRoomHead<CCtfRoomMsg>(body);
            room->m_map = body.GetByte();
            room->m_bet = body.GetDword();
            room->m_mode = body.GetByte();
            rooms.push_back(std::move(room));
        }
    }
    // The session is changed only after this test, so a broken list cannot alter how IsTjs sorts
    // later messages.
    if (body.Failed()) return;
    (tjs ? session.m_lobbies.m_tjsNumber : session.m_lobbies.m_ctfNumber) = lobby;
    (tjs ? session.m_lobbies.m_tjsFlag : session.m_lobbies.m_ctfFlag) = flag;
    const char* window = (tjs ? TJS_WINDOWS : CTF_WINDOWS).list;
    // Without a window the rooms are dropped, but the lobby number and flag stay stored.
    if (!FindOrCreateServerWindow(window, true)) return;
    if (!IsServerWindowVisible(window)) ShowServerWindow(window);
    // The reset has to be posted ahead of the rooms, which follow it in wire order.
    PostToWindow(window, std::make_unique<CSignalMsg>(MSG_ROOM_LIST_RESET));
    for (std::unique_ptr<CMsgPayload>& room : rooms) PostToWindow(window, std::move(room));
}

// One reader for two answers: newRoom chooses both the record id and the target. The answer to a
// new room goes to the new-room window, the answer to a join to the list window.
void RoomAnswer(CGameSession& session, CPacketReader& body, bool newRoom) {
    const uint8_t lobby = body.GetByte();
    auto record = std::make_unique<CWindowResultMsg>(newRoom ? MSG_NEW_ROOM_ANSWER : MSG_JOIN_ROOM_ANSWER);
    record->m_result = body.GetByte();
    if (body.Failed()) return;
    const LobbyWindows& windows = IsTjs(session, lobby) ? TJS_WINDOWS : CTF_WINDOWS;
    PostToWindow(newRoom ? windows.newRoom : windows.list, std::move(record));
}

// Here the operation comes before the lobby byte. Both are read before the switch because the
// lobby decides the window and, for members, the length of an entry.
void WaitRoom(CGameSession& session, CPacketReader& body) {
    const uint8_t operation = body.GetByte();
    const bool tjs = IsTjs(session, body.GetByte());
    const char* window = (tjs ? TJS_WINDOWS : CTF_WINDOWS).waitRoom;
    switch (operation) {
        case 0: {
            auto record = std::make_unique<CWindowResultMsg>(MSG_WAIT_ROOM_ANSWER);
            record->m_result = body.GetByte();
            if (!body.Failed()) PostToWindow(window, std::move(record));
            break;
        }
        case 1:
        case 6: {
            auto record = std::make_unique<CWaitRoomMemberMsg>(operation == 1 ? MSG_WAIT_ROOM_MEMBER_FLAG
                                                                              : MSG_WAIT_ROOM_MEMBER_VALUE);
            body.GetString(record->m_name);
            const uint8_t value = body.GetByte();
            // Operation 1 carries a flag, so 5 on the wire becomes 1; operation 6 passes its value
            // on unchanged.
            record->m_values[0] = operation == 1 ? uint8_t(value != 0) : value;
            // Operation 6 is for CTF only; in a TJS lobby it is read and dropped.
            if (body.Failed() || (operation == 6 && tjs)) return;
            PostToWindow(window, std::move(record));
            break;
        }
        case 3: {
            auto record = std::make_unique<CWindowNameMsg>(MSG_WAIT_ROOM_REMOVE);
            body.GetString(record->m_name);
            if (!body.Failed()) PostToWindow(window, std::move(record));
            break;
        }
        case 4: {
            const uint8_t count = body.GetByte();
            std::vector<std::unique_ptr<CWaitRoomMemberMsg>> members;
            for (uint8_t n = 0; n < count && !body.Failed(); ++n) {
                auto member = std::make_unique<CWaitRoomMemberMsg>(MSG_WAIT_ROOM_ADD_MEMBER);
                body.GetString(member->m_name);
                // A TJS member has 4 value bytes, a CTF member 5. As WriteWaitRoomMembers sends
                // them, owner and ready are values 0 and 1 in both, and a CTF team is value 4.
                for (int v = 0; v < (tjs ? 4 : 5); ++v) member->m_values[v] = body.GetByte();
                members.push_back(std::move(member));
            }
            // Members are posted only when the whole list was read and the window exists.
            if (body.Failed() || !FindOrCreateServerWindow(window, true)) return;
            // A hidden window gets the enter signal ahead of its members; one already visible just
            // receives the members.
            if (!IsServerWindowVisible(window))
                PostToWindow(window, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
            for (auto& member : members) PostToWindow(window, std::move(member));
            break;
        }
        case 5: {
            auto record = std::make_unique<CWindowTwoTextsMsg>(MSG_WAIT_ROOM_CHAT);
            body.GetString(record->m_first);
            body.GetString(record->m_second);
            if (!body.Failed()) PostToWindow(window, std::move(record));
            break;
        }
        default:
            break;
    }
}

// ---- Gambambo, fishing, cookbook ----

void Gambambo(CGameSession& session, CPacketReader& body) {
    // Works in two stages: the switch reads the fields of the sub-code, then, once the body is
    // known to be complete, the part below acts on them. Only sub-codes 2 to 8 leave a record; 0
    // and 1 are handled by value and flag.
    const uint8_t subCode = body.GetByte();
    std::unique_ptr<CMsgPayload> record;
    uint32_t value = 0;
    uint8_t flag = 0;
    switch (subCode) {
        case 0:
            value = body.GetDword();
            break;
        case 1:
            value = body.GetDword();
            flag = body.GetByte();
            break;
        case 2: {
            auto item = std::make_unique<CExchangeItemMsg>();
            // The exchange item record is reused here, so its id is set to the Gambambo one by
            // hand.
            item->m_id = MSG_GAMBAMBO_ITEM;
            ParseExchangeItem(body, *item);
            record = std::move(item);
            break;
        }
        default: {
            if (subCode < 3 || subCode > 8) break;
            auto step = std::make_unique<CGambamboStepMsg>(MSG_GAMBAMBO_STEP);
            step->m_subCode = subCode;
            // Operands differ by sub-code: 3 has two bytes, 4 a byte and a u32, 7 none, and 5, 6
            // and 8 one byte. For example, 4, 1 and a u32 of 500 give m_a = 1 and m_value = 500.
            if (subCode != 7) step->m_a = body.GetByte();
            if (subCode == 3) step->m_b = body.GetByte();
            if (subCode == 4) step->m_value = body.GetDword();
            record = std::move(step);
            break;
        }
    }
    if (body.Failed()) return;
    // Done ahead of the branches, so the window is asked for before anything is posted to it, for
    // an invitation too.
    FindOrCreateServerWindow(GAMBAMBO_WINDOW, true);
    if (subCode == 0) {
        // With the option set the client refuses by itself: the inviter's id and a 0 go back, and
        // no invitation is posted to the game scene.
        if (g_options.GetByte(OPTION_REFUSE_GAMBAMBO)) {
            CPacketWriter refusal(REQUEST_PASTIME, 1, 1);
            refusal.PutDword(value).PutByte(0);
            session.QueueMessage(refusal);
        } else {
            auto invite = std::make_unique<CGambamboStepMsg>(MSG_GAMBAMBO_INVITE);
            invite->m_value = value;
            PostToGameScene(std::move(invite));
        }
    } else if (subCode == 1 && flag == 0) {
        char name[WINDOW_TEXT_SIZE] = {};
        // When no name is found for the id, the notice uses the unknown-user text instead.
        if (!GameWorld().GetCharName(value, name, sizeof name)) CopyRecordText(name, UNKNOWN_USER);
        const std::string text =
            FormatTableText(GetTableText(GAMBAMBO_TEXT_TABLE, GAMBAMBO_TEXT_REFUSED_ROW), {name});
        ShowServerNotice(text.c_str());
    } else if (subCode == 1) {
        auto start = std::make_unique<CGambamboStepMsg>(MSG_GAMBAMBO_START);
        start->m_subCode = 1;
        start->m_value = value;
        PostToWindow(GAMBAMBO_WINDOW, std::move(start));
    } else if (record) {
        // A sub-code above 8 has left record empty and posts nothing.
        PostToWindow(GAMBAMBO_WINDOW, std::move(record));
    }
}

// The second byte is read for every sub-code but means something different in each: the show byte
// for 0, whether the cast was accepted for 1, the result for 3. The record starts as a state
// message, and the catch and result cases change its id.
void Fishing(CPacketReader& body) {
    const uint8_t subCode = body.GetByte();
    const uint8_t flag = body.GetByte();
    auto record = std::make_unique<CWindowValuesMsg>(MSG_FISHING_STATE);
    switch (subCode) {
        case 0:
            // The window takes state 0 and then shows itself (the show byte
            // travels with the state, so the two keep their order).
            record->m_a = 0;
            record->m_values[0] = flag;
            break;
        case 1:
            // A refused cast is just state 1. An accepted one continues with a byte and two words:
            // 8, 100, 200 give m_a = 8 and values 100 and 200.
            if (flag == 0) {
                record->m_a = 1;
            } else {
                record->m_id = MSG_FISHING_CATCH;
                record->m_a = body.GetByte();
                record->m_values[0] = body.GetWord();
                record->m_values[1] = body.GetWord();
            }
            break;
        case 3:
            record->m_id = MSG_FISHING_RESULT;
            record->m_a = flag;
            // The item id is on the wire only when the result is 0; reading it otherwise would
            // make the body fail.
            if (flag == 0) record->m_values[0] = body.GetDword();
            break;
        default:
            return;
    }
    // The window is only looked up, not created: without it the message is dropped.
    if (body.Failed() || !FindServerWindow(FISHING_WINDOW)) return;
    PostToWindow(FISHING_WINDOW, std::move(record));
}

void Cookbook(CPacketReader& body) {
    auto record = std::make_unique<CWindowListMsg>(MSG_COOKBOOK_LIST);
    record->m_kind = body.GetByte();
    // The count byte is taken while the arguments are evaluated, so the list is read from the byte
    // right after it.
    ReadDwordList(body, body.GetByte(), record->m_values);
    // Only books 1 and 2 are passed on.
    if (body.Failed() || (record->m_kind != 1 && record->m_kind != 2)) return;
    PostToWindow(COOKBOOK_WINDOW, std::move(record));
}

}  // namespace

// Ignores everything while there is no connection. Sub-codes 1 and 2 share a reader and differ
// only in its last argument.
void HandleRoomMessage(CGameSession& session, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    switch (body.GetByte()) {
        case 0:
            RoomList(session, body);
            break;
        case 1:
            RoomAnswer(session, body, true);
            break;
        case 2:
            RoomAnswer(session, body, false);
            break;
        case 3:
            WaitRoom(session, body);
            break;
        default:
            break;
    }
}

void HandleMiniGameMessage(CGameSession& session, uint8_t, CPacketReader& body) {
    if (!IsServerConnected()) return;
    switch (body.GetByte()) {
        case 1:
            Gambambo(session, body);
            break;
        case 2:
            Fishing(body);
            break;
        case 3:
            Cookbook(body);
            break;
        default:
            break;
    }
}

std::vector<uint8_t> WriteFishingShow(uint8_t show) {
    CMessageWriter writer(SERVER_MINI_GAME);
    writer.PutByte(2).PutByte(0).PutByte(show);
    return writer.Take();
}

// The seconds and tile follow only an accepted cast, matching the branch in Fishing; a refusal
// ends after its 0.
std::vector<uint8_t> WriteFishingCast(bool accepted, uint8_t seconds, uint16_t tileX, uint16_t tileY) {
    CMessageWriter writer(SERVER_MINI_GAME);
    writer.PutByte(2).PutByte(1).PutByte(accepted ? 1 : 0);
    if (accepted) writer.PutByte(seconds).PutWord(tileX).PutWord(tileY);
    return writer.Take();
}

std::vector<uint8_t> WriteFishingResult(uint8_t result, uint32_t itemId) {
    CMessageWriter writer(SERVER_MINI_GAME);
    writer.PutByte(2).PutByte(3).PutByte(result);
    if (result == 0) writer.PutDword(itemId);
    return writer.Take();
}

// ---- Writers ----

namespace {

// Starts a waiting-room message: the 3 leads HandleRoomMessage to WaitRoom, which reads the
// command and then the lobby. The callers append the fields of their command.
CMessageWriter WaitRoomMessage(uint8_t command, uint8_t lobby) {
    CMessageWriter message(SERVER_ROOM);
    message.PutByte(3).PutByte(command).PutByte(lobby);
    return message;
}

}  // namespace

// The kind byte is inverted: 0 stands for TJS and 1 for CTF, as RoomList tests it. The byte after
// it carries stay, which the client stores as the lobby's flag.
std::vector<uint8_t> WriteRoomList(uint8_t lobby, bool tjs, bool stay, const std::vector<CLobbyRoom>& rooms) {
    CMessageWriter message(SERVER_ROOM);
    message.PutByte(0)
        .PutByte(lobby)
        .PutByte(tjs ? 0 : 1)
        .PutByte(stay ? 1 : 0)
        .PutByte(uint8_t(rooms.size()));
    for (const CLobbyRoom& room : rooms) {
        message.PutByte(room.number).PutText(room.title).PutByte(room.state).PutByte(room.countA);
        message.PutDword(room.orderKey).PutByte(room.minLevel).PutByte(room.maxLevel).PutByte(room.countC);
        // The 0 fills the spare byte that RoomList reads before a TJS map; a CTF room has no such
        // byte.
        if (tjs)
            message.PutByte(0).PutByte(room.map);
        else
            message.PutByte(room.map).PutDword(room.bet).PutByte(room.mode);
    }
    return message.Take();
}

// Takes sub-code 1 for a new room or 2 for a join; the client picks the record and window from it.
std::vector<uint8_t> WriteRoomAnswer(uint8_t subCode, uint8_t lobby, uint8_t result) {
    CMessageWriter message(SERVER_ROOM);
    message.PutByte(subCode).PutByte(lobby).PutByte(result);
    return message.Take();
}

std::vector<uint8_t> WriteWaitRoomStart(uint8_t lobby, uint8_t result) {
    return WaitRoomMessage(0, lobby).PutByte(result).Take();
}

// Serves commands 1 and 6, which share this layout; the client turns the value into 0 or 1 for
// command 1.
std::vector<uint8_t> WriteWaitRoomMemberValue(uint8_t command, uint8_t lobby, const std::string& name,
                                              uint8_t value) {
    return WaitRoomMessage(command, lobby).PutText(name).PutByte(value).Take();
}

std::vector<uint8_t> WriteWaitRoomLeft(uint8_t lobby, const std::string& name) {
    return WaitRoomMessage(3, lobby).PutText(name).Take();
}

std::vector<uint8_t> WriteWaitRoomMembers(uint8_t lobby, bool tjs, const std::vector<CLobbyMember>& members) {
    CMessageWriter message = WaitRoomMessage(4, lobby);
    message.PutByte(uint8_t(members.size()));
    for (const CLobbyMember& m : members) {
        message.PutText(m.name).PutByte(m.owner).PutByte(m.ready);
        // The two zeros in the CTF branch hold the places of type and extra, so the team arrives
        // as the fifth value.
        if (tjs)
            message.PutByte(m.type).PutByte(m.extra);
        else
            message.PutByte(0).PutByte(0).PutByte(m.team);
    }
    return message.Take();
}

std::vector<uint8_t> WriteWaitRoomChat(uint8_t lobby, const std::string& name, const std::string& text) {
    return WaitRoomMessage(5, lobby).PutText(name).PutText(text).Take();
}

std::vector<uint8_t> WriteCookbookList(uint8_t book, const std::vector<uint32_t>& dishes) {
    CMessageWriter writer(SERVER_MINI_GAME);
    // The count is one byte, so it and the loop stop at the same limit: of 300 dishes the first
    // 255 are sent and the count says 255.
    writer.PutByte(3).PutByte(book).PutByte(uint8_t(std::min<size_t>(dishes.size(), 255)));
    for (size_t n = 0; n < dishes.size() && n < 255; ++n) writer.PutDword(dishes[n]);
    return writer.Take();
}

namespace {

// Puts the 1 that leads HandleMiniGameMessage to Gambambo, then the sub-code its switch reads.
CMessageWriter GambamboWriter(uint8_t subCode) {
    CMessageWriter writer(SERVER_MINI_GAME);
    writer.PutByte(1).PutByte(subCode);
    return writer;
}

}  // namespace

std::vector<uint8_t> WriteGambamboInvite(uint32_t inviterId) {
    CMessageWriter writer = GambamboWriter(0);
    writer.PutDword(inviterId);
    return writer.Take();
}

// A 0 makes the client show the refusal notice with the character's name; a 1 starts the game in
// the window.
std::vector<uint8_t> WriteGambamboAnswer(uint32_t charId, bool accepted) {
    CMessageWriter writer = GambamboWriter(1);
    writer.PutDword(charId).PutByte(accepted ? 1 : 0);
    return writer.Take();
}

std::vector<uint8_t> WriteGambamboItem(uint8_t side, uint8_t slot, uint32_t itemId, const std::string& name,
                                       uint16_t count) {
    CMessageWriter writer = GambamboWriter(2);
    writer.PutByte(side).PutByte(slot).PutDword(itemId).PutByte(0).PutText(name).PutDword(0);
    writer.PutByte(0).PutWord(count);
    return writer.Take();
}

std::vector<uint8_t> WriteGambamboSlotCleared(uint8_t side, uint8_t slot) {
    CMessageWriter writer = GambamboWriter(3);
    writer.PutByte(side).PutByte(slot);
    return writer.Take();
}

std::vector<uint8_t> WriteGambamboBet(uint8_t side, uint32_t amount) {
    CMessageWriter writer = GambamboWriter(4);
    writer.PutByte(side).PutDword(amount);
    return writer.Take();
}

// Fits the sub-codes with a single byte, 5, 6 and 8; 3 and 4 need more operands and have writers
// of their own.
std::vector<uint8_t> WriteGambamboStep(uint8_t subCode, uint8_t value) {
    CMessageWriter writer = GambamboWriter(subCode);
    writer.PutByte(value);
    return writer.Take();
}

std::vector<uint8_t> WriteGambamboClosed() {
    // Sub-code 7 has no operand, so the message ends right after it.
    return GambamboWriter(7).Take();
}
