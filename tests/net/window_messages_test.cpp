// Where the window messages go: chat, pets, clubs, the fortress board, room
// lobbies, the small games, the exchange, NPC services, the party, the store,
// timers, combos, the event log, the game scene and the player's items. A
// table of routes over recording windows, scene and receivers, then the
// fields that matter.
#include <functional>
#include <string>
#include <vector>

#include "core/error_box.h"
#include "core/window_port_records.h"
#include "net/handlers/chat_messages.h"
#include "net/handlers/club_messages.h"
#include "net/handlers/item_messages.h"
#include "net/handlers/item_records.h"
#include "net/handlers/map_records.h"
#include "net/handlers/object_messages.h"
#include "net/handlers/pastime_messages.h"
#include "net/handlers/play_messages.h"
#include "net/handlers/scene_messages.h"
#include "net/handlers/scene_records.h"
#include "net/handlers/trade_messages.h"
#include "net/handlers/window_records.h"
#include "tests/net/message_harness.h"
#include "tests/net/wire_bytes.h"

namespace {

using nettest::Bytes;
using nettest::Cat;
using nettest::Text;
using nettest::U16;
using nettest::U32;
using Effects = std::vector<std::string>;

// The fixture turns what one message did into a flat list of strings, so a whole table of messages
// can be compared row by row. Run gives that list; Record and Posted then reach a single record
// with its real type when a test wants the fields. Without takes windows away to test the paths
// for a missing window.
class WindowMessages : public nettest::MessageHarness {
public:
    // The routes' set-up steps reach the harness.
    using MessageHarness::m_boxes;
    using MessageHarness::m_connection;
    using MessageHarness::m_session;
    using MessageHarness::m_windows;
    using MessageHarness::m_world;

    // Every effect of the message, in a fixed order: records waiting in
    // windows ("name:id"), at the window manager ("manager:id") and the scene
    // ("scene:id"), window operations, boxes, the world's receivers, requests
    // queued and packets deferred.
    Effects Run(uint8_t code, const Bytes& body) {
        // Set-up may already have queued requests, so the count is taken before the dispatch and
        // only entries from this index on are reported as the message's own.
        const size_t queuedBefore = Queued().size();
        Dispatch(code, body);
        // The groups are appended in a set order, records first and window operations after them.
        // FightClubWritersReadBack relies on this when it takes the first entry of a message that
        // leaves no records.
        Effects out;
        for (const auto& [name, window] : m_windows.m_windows)
            for (uint32_t id : m_windows.Waiting(name)) out.push_back(name + ":" + std::to_string(id));
        for (uint32_t id : m_windows.WaitingAtManager()) out.push_back("manager:" + std::to_string(id));
        for (const CMsg* msg : SceneMessages()) out.push_back("scene:" + std::to_string(msg->m_eventId));
        for (const std::string& call : m_windows.m_calls) out.push_back(call);
        for (const std::string& box : m_boxes.m_shown) out.push_back(box);
        // A delivery reads as how, id and delay. The route for 114/1/2 shows both outcomes:
        // "post:40/10" when the record is put off, and no delivery at all, only "combo 2 3 4",
        // when the receiver is ready.
        for (const auto& d : m_world.m_deliveries)
            out.push_back(d.how + ":" + std::to_string(d.id) + "/" + std::to_string(d.delay));
        for (const std::string& call : m_world.m_calls) out.push_back(call);
        // The prefix is added here, so a party entry "team lead 1" appears as "party team lead 1",
        // while the tests that read m_party directly see it without the prefix.
        for (const std::string& entry : m_world.m_party) out.push_back("party " + entry);
        // Queued() is read again because the dispatch may have added to it. Each new request
        // becomes the word "request" and its bytes in decimal, as in "request 78 1 1 0 0 0 7 0"
        // when a gambambo invitation is refused.
        const std::vector<Bytes> queued = Queued();
        for (size_t n = queuedBefore; n < queued.size(); ++n) {
            std::string hex = "request";
            for (uint8_t b : queued[n]) hex += " " + std::to_string(b);
            out.push_back(hex);
        }
        // Reported only when something waits, so a route that defers nothing need not list a zero.
        // A message put off for later therefore cannot pass for one that was dropped.
        if (m_session->DeferredCount())
            out.push_back("deferred " + std::to_string(m_session->DeferredCount()));
        return out;
    }

    // Walks the scene's linked queue from First to the End marker without removing anything, so
    // the messages can be read again by a later call. The pointers are borrowed from the queue and
    // hold only while the messages stay in it.
    std::vector<const CMsg*> SceneMessages() {
        std::vector<const CMsg*> out;
        CNodeList& queue = m_mainMgr->GetMsgQueue()->Queue().Messages();
        for (CListNode* n = queue.First(); n != queue.End(); n = n->Next())
            out.push_back(static_cast<CMsg*>(n));
        return out;
    }

    // The same walk for the port of a window or of the window manager. It needs nothing from the
    // fixture, so it is static.
    static std::vector<const CMsg*> PortMessages(CMsgPort* port) {
        std::vector<const CMsg*> out;
        for (CListNode* n = port->Messages().First(); n != port->Messages().End(); n = n->Next())
            out.push_back(static_cast<CMsg*>(n));
        return out;
    }

    // The record at index in the window's port (or the manager's, "manager";
    // or the scene's, "scene"), as R.
    template <class R>
    const R* Record(const std::string& where, size_t index = 0) {
        // "manager" and "scene" are reserved words here; anything else is taken as a window name.
        // Add is used as the lookup: for a window that is already there it hands back the same one
        // with its messages still waiting, as the late pet name test needs.
        std::vector<const CMsg*> messages = where == "manager" ? PortMessages(&m_windows.m_managerPort)
                                            : where == "scene" ? SceneMessages()
                                                               : PortMessages(m_windows.Add(where).GetPort());
        // A missing record is reported here and returned as null instead of reading past the
        // vector. The failure does not stop the test, so callers check for null before they use
        // the pointer.
        if (index >= messages.size()) {
            ADD_FAILURE() << "no record " << index << " at " << where;
            return nullptr;
        }
        // The cast checks the real type of the payload. A record of another type at this index
        // gives null and a failure naming the place, so a wrong index shows up as such and not as
        // odd field values.
        const auto* record = dynamic_cast<const R*>(messages[index]->m_pPayload.get());
        EXPECT_NE(record, nullptr) << where << " " << index;
        return record;
    }

    // The counterpart of Record for records that went to the world's receivers instead of a
    // window. The index counts deliveries since the world was last fresh, in the order they were
    // made, and a bad index or type gives null with a failure.
    template <class R>
    const R* Posted(size_t index = 0) {
        if (index >= m_world.m_records.size()) {
            ADD_FAILURE() << "no record " << index;
            return nullptr;
        }
        const auto* record = dynamic_cast<const R*>(m_world.m_records[index].get());
        EXPECT_NE(record, nullptr);
        return record;
    }

    // Makes the windows absent, with a class registered for each when asked.
    void Without(std::initializer_list<const char*> names, bool registered = false) {
        // The two forms test different paths. With a class registered the handler can make the
        // window, which shows as "make" or "make hidden" among the effects; without one it cannot,
        // and the message must cope with having no window.
        for (const char* name : names) {
            m_windows.m_windows.erase(name);
            if (registered) m_windows.m_classes.insert(name);
        }
    }
};

// A record with the id waiting in the named window.
std::string W(const char* window, uint32_t id) {
    return std::string(window) + ":" + std::to_string(id);
}

// One row of the table: a message, the state it meets and everything it must cause. The effects
// may be listed in any order because both sides are sorted before comparing. A row that names no
// client version runs as 189.
struct Route {
    const char* name;
    uint8_t code;
    Bytes body;
    Effects effects;
    std::function<void(WindowMessages&)> setup = nullptr;
    uint16_t clientVersion = 189;
};

// Fight club team entry: names, the values, G, the club value when G has
// 0x40, F and its three words.
Bytes Team(const std::string& name, uint32_t g, uint32_t clubValue) {
    // The value word is on the wire only when G has bit 0x40. Team("a", 0x40, 5) and Team("c",
    // 0x41, 9) carry it; Team("b", 0, 0) does not, and its clubValue argument is then ignored.
    Bytes entry = Cat({Text(name), Text("s"), {1}, U32(2), U16(3), U32(4), U16(5), U32(6), U32(g)});
    if (g & 0x40) entry = Cat({entry, U32(clubValue)});
    // F is written as 0, so none of its words follow and the next team starts straight after this
    // byte.
    return Cat({entry, {0}});
}

// 67/16 in mode 0: the club join window's fields.
Bytes JoinInfo() {
    // The zero blocks stand for fields these tests do not look at, but their lengths of 10, 11 and
    // 17 bytes matter: a text is read from wherever the fields before it end, so a block of
    // another size would shift all that follows.
    return Cat({{16, 1, 0},
                Text("a"),
                Text("b"),
                Bytes(10, 0),
                Text("c"),
                Bytes(11, 0),
                Text("d"),
                Text("e"),
                Bytes(17, 0)});
}

// The count is given apart from the entries so that a test can make the two disagree.
// TeamList(500, one team) claims far more than the body holds, and its route expects no effect,
// not even for the team that is there.
Bytes TeamList(uint16_t count, const Bytes& entries) {
    return Cat({{17, 0}, Text("Club"), {0}, U16(count), entries});
}

// The caller puts the count in front. The 106/1 rows use this same body twice: with a count of 1
// it can be read to its end, and with a count of 3 it runs out, so the message is dropped although
// the trade window is there.
Bytes TradeItemFirstList() {
    return Cat({U16(1), U32(2), {3}, Text("i"), U32(0), {4, 5}, U32(6), U16(7), U16(8), Bytes(12, 1), {0}});
}

// The rows are grouped by message code, and each name starts with the code and sub-code, so a
// failure points at its row. Rows check only where a message goes and under which id; the tests
// further down check the fields.
std::vector<Route> Routes() {
    // Builds a set-up step that sets one option byte. The offset and value are captured by copy
    // because the step runs long after this call has returned, when the test reaches the row.
    auto option = [](size_t offset, uint8_t value) {
        return [offset, value](WindowMessages&) { g_options.SetByte(offset, value); };
    };
    // An effects list must be complete: Run reports whatever the message caused, so one unlisted
    // record or window call fails the row. An empty list states that the message did nothing that
    // Run can see.
    return {
        // ---- 10, 13, 113 ----
        {"10 kind 0 goes to the chat window", 10, Cat({{0, 0}, Text("hi")}), {"MSGWIN:87"}},
        {"10 kind 4 to the scene and the chat window",
         10,
         Cat({{4, 0}, Text("x")}),
         {"MSGWIN:87", "scene:87"}},
        {"10 kind 5 to the scene and the chat window",
         10,
         Cat({{5, 0}, Text("x")}),
         {"MSGWIN:87", "scene:87"}},
        {"10 kind 8 a kept box only", 10, Cat({{8, 0}, Text("k")}), {"kept:k"}},
        {"10 kind 17 a self-hiding box only", 10, Cat({{17, 0}, Text("h")}), {"hiding:h"}},
        {"10 kind 20 the chat and event talk windows",
         10,
         Cat({{20, 0}, Text("e")}),
         {W("EventTalkWindows", MSG_EVENT_TALK_TEXT), "MSGWIN:87"}},
        {"10 kind 21 the server's question",
         10,
         Cat({{21, 0}, U32(9), Text("q"), Text("y"), Text("n")}),
         {"server:9|q|y|n"}},
        {"10 kind 22 the reply window",
         10,
         Cat({{22, 0}, U32(5), Text("a"), Text("b")}),
         {W("ReplyWindow", MSG_REPLY_REQUEST)}},
        {"10 kind 24 the ticker only", 10, Cat({{24, 3}, Text("t")}), {W("MSGWIN", MSG_TICKER_NOTICE)}},
        {"10 without the chat window",
         10,
         Cat({{4, 0}, Text("x")}),
         {"scene:87"},
         [](WindowMessages& t) { t.Without({"MSGWIN"}); }},
        {"13 a chat line", 13, Cat({{1}, U32(7), Text("line")}), {"MSGWIN:87"}},
        {"113 kind 0 line without the option", 113, Cat({{0, 3}, Text("n"), Text("t")}), {}},
        {"113 kind 0 line with the option",
         113,
         Cat({{0, 3}, Text("n"), Text("t")}),
         {"MSGWIN:87"},
         option(OPTION_CHANNEL_KIND0, 1)},
        {"113 kind 2 line", 113, Cat({{2, 3}, Text("n"), Text("t")}), {"MSGWIN:87"}},
        {"113 kind 19 sub-kind 0: the fixed line only",
         113,
         Cat({{19, 0}, Text("n"), Text("t")}),
         {"MSGWIN:87"}},
        {"113 kind 19 to the scene", 113, Cat({{19, 2}, Text("n"), Text("t")}), {"scene:22"}},
        {"113 other sub-kinds: nothing", 113, Cat({{2, 4}, Text("n"), Text("t")}), {}},
        // ---- 34 ----
        {"34 no pet", 34, {1, 0, 0}, {W("Pet_Interface", MSG_PET_INFO)}},
        {"34 a second warning shows no second box but blinks again",
         34,
         Cat({{1, 4}, Text("w")}),
         {W("Pet_Interface", MSG_PET_WARNING)},
         [](WindowMessages& t) { t.m_boxes.m_open.insert("Pet_Warning_MessageBox"); }},
        {"34 incubator warning",
         34,
         Cat({{0, 4}, Text("w")}),
         {"named:Incubator_Warning_MessageBox|w", W("Pet_Incubator_Window", MSG_PET_WARNING)}},
        {"34 pet values without the window",
         34,
         Cat({{1, 1}, Bytes(18, 0)}),
         {},
         [](WindowMessages& t) { t.Without({"Pet_Interface"}); }},
        {"34 groups above 1 and sub-codes above 4", 34, {2, 0, 0}, {}},
        // ---- 67 ----
        {"67/1 at 190: one byte",
         67,
         {1, 1},
         {W("Club_MakeWindow", MSG_CLUB_MAKE_VALUES), "open Club_MakeWindow"},
         nullptr,
         190},
        {"67/1 at 191 reads b", 67, {1, 1}, {}, nullptr, 191},
        {"67/1 a = 0 neither makes nor opens",
         67,
         {1, 0},
         {},
         [](WindowMessages& t) { t.Without({"Club_MakeWindow"}, true); }},
        {"67/1 makes the creation window",
         67,
         {1, 1},
         {W("Club_MakeWindow", MSG_CLUB_MAKE_VALUES), "make Club_MakeWindow", "open Club_MakeWindow"},
         [](WindowMessages& t) { t.Without({"Club_MakeWindow"}, true); }},
        {"67/1 without a class: dropped",
         67,
         {1, 1},
         {},
         [](WindowMessages& t) { t.Without({"Club_MakeWindow"}); }},
        {"67/5 makes both fight windows hidden",
         67,
         Cat({{5, 0},
              Text("c"),
              Text("n"),
              Text(""),
              {1},
              U32(1),
              U16(2),
              U32(3),
              U16(4),
              U32(5),
              U32(0),
              {0}}),
         {W("FightClubCVCWaitWin", MSG_CVC_ENTRY), W("FightClub_Config", MSG_FIGHT_CONFIG_MEMBER),
          "manager:121", "make hidden FightClubCVCWaitWin", "make hidden FightClub_Config"},
         [](WindowMessages& t) {
             // All three windows are missing though their classes are registered, yet only the two
             // fight windows are made. The club window is not made for this message, and its
             // record 121 waits at the window manager instead.
             t.Without({"FightClubCVCWaitWin", "FightClub_Config", "Club_BaseWindow"}, true);
         }},
        {"67/3 and 67/24 do nothing", 67, {3, 0, 0, 0}, {}},
        {"67/17 with N = 0",
         67,
         TeamList(0, {}),
         {},
         [](WindowMessages& t) {
             // The classes are registered, so the windows could be made. The empty effects list
             // shows that a list of no teams makes neither of them and sends no list record to the
             // manager either.
             t.Without({"FightClubCVCWaitWin", "FightClub_Config"}, true);
         }},
        {"67/17 one entry, 119 without the club window",
         67,
         TeamList(1, Team("a", 0, 0)),
         {W("FightClubCVCWaitWin", MSG_CVC_ENTRY), W("FightClub_Config", MSG_FIGHT_CONFIG_MEMBER),
          "manager:119"},
         [](WindowMessages& t) { t.Without({"Club_BaseWindow"}); }},
        {"67/17 a count the message cannot hold", 67, TeamList(500, Team("a", 0, 0)), {}},
        {"67/23 without the minimap",
         67,
         Cat({{23, 0, 1, 0}, Text("m"), {1, 0}, U16(2), U16(3)}),
         {},
         [](WindowMessages& t) { t.Without({"MINIMAP_WINDOW"}); }},
        {"67/16 mode 0 makes and opens the join window, then the fight manager",
         67,
         JoinInfo(),
         {W("Club_JoinWindow", MSG_CLUB_JOIN_INFO), W("FightClub_Manager", MSG_FIGHT_MANAGER_REFRESH),
          "make Club_JoinWindow", "open Club_JoinWindow", "make hidden FightClub_Manager"},
         [](WindowMessages& t) {
             // Both windows can be made here, so the row shows the difference between them: the
             // join window is made and opened, the fight manager is made but stays hidden. In the
             // next row both exist already and only the records arrive.
             t.Without({"Club_JoinWindow", "FightClub_Manager"}, true);
         }},
        {"67/16 mode 0 fills the join window there without opening it again",
         67,
         JoinInfo(),
         {W("Club_JoinWindow", MSG_CLUB_JOIN_INFO), W("FightClub_Manager", MSG_FIGHT_MANAGER_REFRESH)}},
        // ---- 35 ----
        {"35 form 0 without the board",
         35,
         Cat({{0, 0}, Text("b")}),
         {},
         [](WindowMessages& t) { t.Without({"FORTRESS_BOARD_WIN"}); }},
        {"35 form 1 to the scene",
         35,
         Cat({{1, 2}, Text("a"), Text("b")}),
         {W("scene", MSG_FIGHT_NOTICE_TEXT)}},
        {"35 form 3 sub 5 to the scene", 35, Cat({{3, 5}, U16(2)}), {W("scene", MSG_FIGHT_NOTICE_VALUE)}},
        // ---- 37 ----
        {"37/0 makes TJS_ROOMLIST, shows and fills it",
         37,
         Cat({{0, 5, 0, 1, 1, 3}, Text("room"), {1, 2}, U32(3), {4, 5, 6, 0, 9}}),
         {W("TJS_ROOMLIST", MSG_ROOM_LIST_RESET), W("TJS_ROOMLIST", MSG_TJS_ROOM), "make hidden TJS_ROOMLIST",
          "show TJS_ROOMLIST"},
         [](WindowMessages& t) { t.Without({"TJS_ROOMLIST"}, true); }},
        {"37/0 a visible list is not shown again",
         37,
         {0, 5, 1, 0, 0},
         {W("CTF_ROOMLIST", MSG_ROOM_LIST_RESET)},
         [](WindowMessages& t) { t.m_windows.m_visible.insert("CTF_ROOMLIST"); }},
        {"37/1 an unknown lobby goes to the CTF windows",
         37,
         {1, 9, 0},
         {W("CTF_NEWROOM", MSG_NEW_ROOM_ANSWER)}},
        {"37/1 the TJS lobby",
         37,
         {1, 5, 0},
         {W("TJS_NEWROOM", MSG_NEW_ROOM_ANSWER)},
         [](WindowMessages& t) { t.m_session->m_lobbies.m_tjsNumber = 5; }},
        {"37/3/6 is the CTF waiting room's only",
         37,
         Cat({{3, 6, 5}, Text("n"), {7}}),
         {},
         [](WindowMessages& t) { t.m_session->m_lobbies.m_tjsNumber = 5; }},
        {"37/3/4 makes the waiting room and enters it",
         37,
         Cat({{3, 4, 5, 1}, Text("n"), {1, 2, 3, 4}}),
         {W("TJS_WAITROOM", MSG_WAIT_ROOM_ENTER), W("TJS_WAITROOM", MSG_WAIT_ROOM_ADD_MEMBER),
          "make hidden TJS_WAITROOM"},
         [](WindowMessages& t) {
             // The lobby number decides the family of windows. With 5 kept as the TJS number, the
             // 5 in the message means the TJS waiting room; a number that is not known as TJS goes
             // to the CTF windows, as 9 does in the 37/1 row.
             t.m_session->m_lobbies.m_tjsNumber = 5;
             t.Without({"TJS_WAITROOM"}, true);
         }},
        // ---- 36 ----
        {"36 invitation to the scene's prompt", 36, Cat({{1, 0}, U32(7)}), {W("scene", MSG_GAMBAMBO_INVITE)}},
        {"36 invitation refused by the option",
         36,
         Cat({{1, 0}, U32(7)}),
         {"request 78 1 1 0 0 0 7 0"},
         option(OPTION_REFUSE_GAMBAMBO, 1)},
        {"36 the gambambo window is made for any sub-code",
         36,
         {1, 9},
         {"make hidden GAMBAMBO_WIN"},
         [](WindowMessages& t) { t.Without({"GAMBAMBO_WIN"}, true); }},
        {"36 refusal notice of a character out of view",
         36,
         Cat({{1, 1}, U32(7), {0}}),
         {"notice:Unknown User refused"}},
        {"36 refusal notice names the character",
         36,
         Cat({{1, 1}, U32(7), {0}}),
         {"notice:Kay refused"},
         [](WindowMessages& t) { t.m_world.m_names[7] = "Kay"; }},
        {"36 fishing sub-code 0 with show 0 stays hidden",
         36,
         {2, 0, 0},
         {W("Fishing_Window", MSG_FISHING_STATE)}},
        {"36 fishing sub-code 0 with show 1: the window shows itself after the state",
         36,
         {2, 0, 1},
         {W("Fishing_Window", MSG_FISHING_STATE)}},
        {"36 fishing without its window",
         36,
         {2, 0, 1},
         {},
         [](WindowMessages& t) { t.Without({"Fishing_Window"}); }},
        {"36 cookbook kind 3 does nothing", 36, Cat({{3, 3, 1}, U32(1)}), {}},
        // ---- 66 ----
        {"66 without the exchange window",
         66,
         Cat({{0}, U32(1), U32(2)}),
         {},
         [](WindowMessages& t) { t.Without({"ITEM_EXCHANGE_WINDOW"}); }},
        {"66/128 a notice", 66, Cat({{128}, Text("done")}), {"notice:done"}},
        // ---- 106 ----
        {"106/0 the menu and the trade window's flags",
         106,
         Cat({{0}, Text("NPC"), {0}, U32(0x5), U32(2)}),
         {W("NPC_FUNCTION_SELECT_WIN", MSG_NPC_MENU), W("TRADE_WINDOW", MSG_TRADE_FUNCTIONS)}},
        {"106/1 a list without its window is read and dropped",
         106,
         Cat({{1, 0, 1}, U16(1), TradeItemFirstList()}),
         {},
         [](WindowMessages& t) { t.Without({"TRADE_WINDOW"}); }},
        {"106/1 a count the message cannot hold", 106, Cat({{1, 0, 1}, U16(3), TradeItemFirstList()}), {}},
        {"106/6 kind 0 asks the fee", 106, Cat({{6, 0}, U32(100)}), {W("DepositWindow", MSG_DEPOSIT_FEE)}},
        {"106/6 kind 0 makes the deposit it asks in",
         106,
         Cat({{6, 0}, U32(100)}),
         {"make hidden DepositWindow", W("DepositWindow", MSG_DEPOSIT_FEE)},
         [](WindowMessages& t) { t.Without({"DepositWindow"}, true); }},
        {"106/6 kind 1 shows the deposit", 106, {6, 1}, {"show DepositWindow"}},
        {"106/6 other kinds: nothing", 106, {6, 2}, {}},
        {"106/7 operation 0",
         106,
         {7, 0, 0},
         {W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_CLEAR), W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_MODE),
          "centre CLUB_DEPOSIT_WINDOW", "open CLUB_DEPOSIT_WINDOW"}},
        {"106/11 operation 0 has no byte before it",
         106,
         {11, 0},
         {W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_CLEAR), W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_MODE),
          "centre CLUB_DEPOSIT_WINDOW", "open CLUB_DEPOSIT_WINDOW"}},
        {"106/7 an empty notice shows nothing", 106, Cat({{7, 0, 2}, Text("")}), {}},
        {"106/7 operation 2 shows the notice", 106, Cat({{7, 1, 2}, Text("No club")}), {"notice:No club"}},
        {"106/9/1 with a fight window visible",
         106,
         Cat({{9, 1}, U32(1), U32(2), U16(3), Bytes(32, 0)}),
         {},
         [](WindowMessages& t) { t.m_windows.m_visible.insert("FightClub_Config"); }},
        {"106/9/1 makes the manager and the configuration",
         106,
         Cat({{9, 1}, U32(1), U32(2), U16(3), Bytes(32, 0)}),
         {W("FightClub_Config", MSG_FIGHT_CONFIG_VALUE), W("FightClub_Manager", MSG_FIGHT_MANAGER_VALUES),
          "make hidden FightClub_Manager", "show FightClub_Manager", "centre FightClub_Manager",
          "make hidden FightClub_Config"},
         [](WindowMessages& t) {
             // With both windows missing, the manager is made hidden, then shown and centred,
             // while the configuration is made hidden and left so. The row before shows that a
             // visible configuration window stops all of this.
             t.Without({"FightClub_Manager", "FightClub_Config"}, true);
         }},
        {"106/9/3 hides the four",
         106,
         {9, 3},
         {"hide FightClub_WaitWin", "hide FightClub_Manager", "hide FightClub_Config",
          "hide FightClubCVCWaitWin"}},
        {"106/9/4 kind 1 the club-versus-club window",
         106,
         Cat({{9, 4}, U32(1), {1}, U32(2), U32(3)}),
         {W("FightClubCVCWaitWin", MSG_FIGHT_WAIT_VALUES), "show FightClubCVCWaitWin",
          "centre FightClubCVCWaitWin"}},
        {"106/9/4 while the window shows only updates it in place",
         106,
         Cat({{9, 4}, U32(1), {0}, U32(2), U32(3)}),
         {W("FightClub_WaitWin", MSG_FIGHT_WAIT_VALUES)},
         [](WindowMessages& t) { t.m_windows.m_visible.insert("FightClub_WaitWin"); }},
        // ---- 58, 42, 78, 114, 33 ----
        {"58/4 without the party window names the party list",
         58,
         Cat({{4}, Text("lead"), {1}}),
         {"party made", "party team lead 1"},
         [](WindowMessages& t) { t.Without({"TEAM_WINDOW"}); }},
        {"58/5 member value 0 is 2,000,000",
         58,
         Cat({{5}, Text("m"), {2, 0}, U32(0), {10}, U32(5)}),
         {"party made", "party add m 2000000 flagged"},
         [](WindowMessages& t) { t.Without({"TEAM_WINDOW"}); }},
        {"58/5 an unknown detail form is dropped",
         58,
         Cat({{5}, Text("m"), {2, 4}, U32(0), {10}}),
         {},
         [](WindowMessages& t) { t.Without({"TEAM_WINDOW"}); }},
        {"58/2 opens the party window",
         58,
         Cat({{2}, Text("t")}),
         {W("TEAM_WINDOW", MSG_TEAM_TEXT), "open TEAM_WINDOW"}},
        {"58/10 plays the table sound", 58, Cat({{10}, Text("snd"), {1}}), {"table sound snd 1"}},
        {"42/0 the store to the scene",
         42,
         Cat({{0}, Text("o"), U16(1), {1, 1}, U32(1)}),
         {W("scene", MSG_STORE_OPEN)}},
        {"42/2 hides the trade windows", 42, {2}, {"hide TRADE_WINDOW", "hide NPC_FUNCTION_SELECT_WIN"}},
        {"42/4 a notice", 42, Cat({{4}, Text("x")}), {"notice:x"}},
        {"78/0 a timer through the manager", 78, Cat({{0}, Text("t"), U32(30)}), {"manager:117"}},
        {"114/0 the combo options", 114, {0, 0x1E}, {W("COMBO_SETUP_WINDOW", MSG_COMBO_OPTIONS)}},
        {"114/1/2 handed over at once",
         114,
         Cat({{1, 2}, U32(1), U32(2), U16(3), U16(4)}),
         {"combo 2 3 4"},
         [](WindowMessages& t) { t.m_world.m_comboReady.insert(2); }},
        {"114/1/2 posted for later", 114, Cat({{1, 2}, U32(1), U32(2), U16(3), U16(4)}), {"post:40/10"}},
        {"114/1/4 with N = 0 posts nothing", 114, Cat({{1, 4}, U32(1), {0}}), {}},
        {"114/1/4 a list", 114, Cat({{1, 4}, U32(1), {1}, U32(2), U32(3)}), {"post:41/10"}},
        {"114/2 player values", 114, {2, 1, 2, 3}, {"post:39/0"}},
        {"33 without a connection still reaches the manager",
         33,
         {2, 1, 1, 2, 3},
         {"manager:126"},
         [](WindowMessages& t) { t.m_connection->Close(); }},
        // ---- The map ----
        {"31 weather", 31, {1, 2}, {"map:83/0"}},
        {"32 time of day", 32, {1, 2, 3}, {"map:84/0"}},
        {"48/1 zone marker gone", 48, Cat({{1}, U32(5)}), {"map:97/0"}},
        {"31 without a connection", 31, {1, 2}, {}, [](WindowMessages& t) { t.m_connection->Close(); }},
        // ---- Items ----
        {"15 option form 0",
         15,
         Cat({{1}, U32(2), U32(3), {4}, Text("i"), U32(0), {5}, {0}, U16(6)}),
         {"port:47/0"}},
        {"15 option form 3 is dropped", 15, Cat({{1}, U32(2), U32(3), {4}, Text("i"), U32(0), {5}, {3}}), {}},
        {"27 form 1 with options",
         27,
         Cat({{1, 1},
              U32(2),
              {3},
              Text("i"),
              U32(0),
              {1},
              Bytes(13, 1),
              {0},
              {0},
              {0},
              U16(1),
              U32(5),
              U32(6)}),
         {W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_ITEM_OPTIONS)}},
        {"27 form 2 with a count",
         27,
         Cat({{2, 1}, U32(2), {3}, Text("i"), U32(0), {0}, U16(4), {0}, {0}, U16(1), U32(5), U32(6)}),
         {W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_ITEM)}},
        {"28 slot 0 clears the club deposit", 28, {1, 0}, {W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_CLEAR)}},
        {"28 another slot is removed", 28, {2, 4}, {W("CLUB_DEPOSIT_WINDOW", MSG_CLUB_DEPOSIT_REMOVE)}},
    };
}

// Runs each row of the table against a new world. EXPECT_EQ does not end the test, so one run
// reports all the rows that fail, each by its name.
TEST_F(WindowMessages, RoutesTheMessagesToTheirWindows) {
    for (const Route& route : Routes()) {
        // Rows share one fixture, so without this the records, window calls and kept lobby numbers
        // of one row would count as effects of the next.
        Fresh(true);
        // The version must be in place before the dispatch because it picks the layout: {1, 1} is
        // a whole 67/1 message at 190, but at 191 another byte is read and the same body has no
        // effect.
        g_config.m_clientVersion = route.clientVersion;
        // Set-up runs before Run, so requests it may queue fall before the count Run takes and are
        // not reported.
        if (route.setup) route.setup(*this);
        Effects effects = Run(route.code, route.body);
        Effects expected = route.effects;
        // Sorting both copies makes the order of effects irrelevant but still counts repeats: two
        // equal records need two equal entries in the row.
        std::sort(effects.begin(), effects.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(effects, expected) << route.name;
    }
}

// The club messages the local server writes read back field for field.
TEST_F(WindowMessages, ClubWritersReadBack) {
    // The writers return a whole message with its code as the first byte, while Dispatch takes the
    // code on its own. Dropping that byte leaves the body the handler expects.
    auto body = [](const Bytes& message) { return Bytes(message.begin() + 1, message.end()); };
    CClubInfoMsg info;
    info.m_a = 3;
    // In mode 1 the record is read back from the window manager. The routes for 67/16 in mode 0
    // show the other path, where the same sub-code fills the club's join window.
    info.m_mode = 1;
    std::strcpy(info.m_text1, "Lantern");
    std::strcpy(info.m_text2, "Tester");
    std::strcpy(info.m_text5, "We light the way.");
    info.m_value1 = 420;
    info.m_value4 = 4;
    info.m_value6 = 3;
    info.m_value8 = 60;
    // Both the highest and the lowest bit are set, so a field cut to fewer bits, or one read a
    // byte out of place, would not come back equal.
    info.m_value9 = 0x80000001;
    info.m_value11 = 6;
    info.m_value12 = 26;
    info.m_flags = 1;
    info.m_value14 = 9;
    Dispatch(SERVER_CLUB, body(WriteClubInfo(info)));
    const auto* readInfo = Record<CClubInfoMsg>("manager");
    ASSERT_NE(readInfo, nullptr);
    EXPECT_STREQ(readInfo->m_text1, "Lantern");
    EXPECT_STREQ(readInfo->m_text5, "We light the way.");
    EXPECT_EQ(readInfo->m_value1, 420u);
    EXPECT_EQ(readInfo->m_value4, 4u);
    EXPECT_EQ(readInfo->m_value6, 3u);
    EXPECT_EQ(readInfo->m_value8, 60u);
    EXPECT_EQ(readInfo->m_value9, 0x80000001u);
    EXPECT_EQ(readInfo->m_value11, 6u);
    EXPECT_EQ(readInfo->m_value12, 26u);
    EXPECT_EQ(readInfo->m_value14, 9u);
    // The fight club's manager takes the second name as the master; bit 0 of
    // the option byte (6 here) would lock the club entry.
    const auto* manager = Record<CFightManagerClubMsg>("FightClub_Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->m_master, "Tester");
    EXPECT_EQ(manager->m_locked, 0);
    Fresh(true);
    // 7 is 6 with bit 0 added, so this is the smallest change that should flip the lock.
    // Everything else in info stays as it was for the first message.
    info.m_value11 = 7;
    Dispatch(SERVER_CLUB, body(WriteClubInfo(info)));
    manager = Record<CFightManagerClubMsg>("FightClub_Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->m_locked, 1);

    Fresh(true);
    // The member list waits at the window manager when the club window is missing, and that is
    // where it is read from below.
    Without({"Club_BaseWindow"});
    // Two members are needed to test the reader's step from one record to the next. The second
    // holds different values in most of its fields, so if the first were read a byte too long or
    // too short, the checks on the second would fail.
    std::vector<CClubMemberRecord> members(2);
    std::strcpy(members[0].m_firstName, "Tester");
    members[0].m_a = 1;
    members[0].m_b = 2000001;
    members[0].m_f = 1;
    members[0].m_q = 7;
    std::strcpy(members[1].m_firstName, "Wren");
    std::strcpy(members[1].m_secondName, "wee");
    members[1].m_a = 4;
    members[1].m_d = 123456;
    members[1].m_e = 5;
    members[1].m_g = 0x48;
    members[1].m_h = 77;
    members[1].m_k = 12;
    Dispatch(SERVER_CLUB, body(WriteClubMemberList("Lantern", members)));
    const auto* list = Record<CClubMemberListMsg>("manager");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_count, 2u);
    EXPECT_STREQ(list->m_records[0].m_firstName, "Tester");
    EXPECT_EQ(list->m_records[0].m_q, 7u);
    EXPECT_STREQ(list->m_records[1].m_secondName, "wee");
    EXPECT_EQ(list->m_records[1].m_a, 4u);
    EXPECT_EQ(list->m_records[1].m_d, 123456u);
    EXPECT_EQ(list->m_records[1].m_e, 5u);
    EXPECT_EQ(list->m_records[1].m_g, 0x48u);
    EXPECT_EQ(list->m_records[1].m_h, 77u);
    EXPECT_EQ(list->m_records[1].m_k, 12u);

    Fresh(true);
    Dispatch(SERVER_CLUB, body(WriteClubText(3, std::string(1500, 'x'))));
    const auto* text = Record<CClubTextMsg>("Club_BaseWindow");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_kind, 3u);
    // Of the 1500 characters sent, 1023 come back. The long text is cut and still delivered; it
    // does not cause the message to be dropped.
    EXPECT_EQ(std::string(text->m_text), std::string(1023, 'x'));

    Fresh(true);
    // The first line keeps its default contents and only the second is filled. Finding 99 and
    // "second" at index 1 shows that an unfilled line is still written and read as an entry and
    // does not move the one behind it.
    std::vector<CDatedLine> lines(2);
    lines[1].m_date = 99;
    std::strcpy(lines[1].m_text, "second");
    Dispatch(SERVER_CLUB, body(WriteClubDatedLines(1, lines)));
    const auto* notices = Record<CDatedLinesMsg>("Club_BaseWindow");
    ASSERT_NE(notices, nullptr);
    ASSERT_EQ(notices->m_lines.size(), 2u);
    EXPECT_EQ(notices->m_lines[1].m_date, 99u);
    EXPECT_STREQ(notices->m_lines[1].m_text, "second");

    Fresh(true);
    Dispatch(SERVER_CLUB, body(WriteClubRemoved(1, "Lantern")));
    const auto* removed = Record<CClubRemovedMsg>("Club_BaseWindow");
    ASSERT_NE(removed, nullptr);
    EXPECT_STREQ(removed->m_name, "Lantern");
    Fresh(true);
    Dispatch(SERVER_CLUB, body(WriteClubMemberLeft("Wren")));
    const auto* left = Record<CWindowNameMsg>("Club_BaseWindow");
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->m_name, "Wren");
    // The fight club's member picker lets him go too.
    const auto* leftPicker = Record<CWindowNameMsg>("FightClub_Config");
    ASSERT_NE(leftPicker, nullptr);
    EXPECT_STREQ(leftPicker->m_name, "Wren");

    Fresh(true);
    // Again the club window is taken away so that the member record goes to the window manager.
    Without({"Club_BaseWindow"});
    CClubMemberMsg member;
    std::strcpy(member.m_name, "Wren");
    std::strcpy(member.m_secondName, "Little");
    member.m_kind = 3;
    member.m_e = 40;
    member.m_flags = 0x40;
    member.m_f = 8;
    member.m_g = 1;
    member.m_i = 6;
    Dispatch(SERVER_CLUB, body(WriteClubMember(member)));
    const CClubMemberMsg* readMember = nullptr;
    // Record looks at one fixed position and fails on another type. The manager's port may hold
    // other records beside this one, so the member is searched for by type; if several matched,
    // the last would be used.
    for (const CMsg* msg : PortMessages(&m_windows.m_managerPort))
        if (auto* m = dynamic_cast<const CClubMemberMsg*>(msg->m_pPayload.get())) readMember = m;
    ASSERT_NE(readMember, nullptr);
    EXPECT_STREQ(readMember->m_secondName, "Little");
    EXPECT_EQ(readMember->m_kind, 3u);
    EXPECT_EQ(readMember->m_e, 40u);
    EXPECT_EQ(readMember->m_f, 8u);
    EXPECT_EQ(readMember->m_i, 6u);
}

TEST_F(WindowMessages, ChatLinesKeepTheirKindAndBytes) {
    Dispatch(10, Cat({{0, 9}, Text("hi")}));
    const auto* line = Record<CChatLineMsg>("MSGWIN");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_kind, 1u) << "kind 0 shows as 1";
    EXPECT_STREQ(line->m_text, "hi");
    // The 9 is the second byte of the body and comes back unchanged in the second flag, although
    // the kind in front of it was turned from 0 into 1.
    EXPECT_EQ(line->m_flags[1], 9);

    Fresh(true);
    // 0x10000 is the smallest value that needs more than 16 bits. A kind narrowed to 16 bits would
    // arrive as 0.
    Dispatch(13, Cat({{4}, U32(0x10000), Text("x")}));
    line = Record<CChatLineMsg>("MSGWIN");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_kind, 0x10000u) << "13's kind is 32 bits";
    EXPECT_EQ(line->m_flags[0], 4);
}

TEST_F(WindowMessages, AChannelLineIsCutBetweenCharacters) {
    // 251 + 3 bytes, then a double-byte character that would end at 256.
    const std::string name(251, 'n');
    // The z after the escape is not a hex digit, so the escape ends at a0. A letter from a to f in
    // its place would be taken into the escape and change the test's bytes.
    Dispatch(113, Cat({{2, 3}, Text(name), Text("\x82\xa0z")}));
    const auto* line = Record<CChatLineMsg>("MSGWIN");
    ASSERT_NE(line, nullptr);
    // The line stays at 254 bytes. There was still room for the first half of the character, but
    // half of it must not be kept, and the z behind it does not move up into the gap.
    EXPECT_EQ(std::string(line->m_text), name + " : ");
}

// Sub-kind 0 of kind 19 shows a fixed row of the text table in place of the name and text in the
// message. The row is given format signs on purpose: if it were used as a printf format, %s and %n
// would work on arguments nobody passed.
TEST_F(WindowMessages, TheFixedChannelLineIsATextNotAFormat) {
    // Starts from the login rows and replaces a single one, so other rows of the table keep their
    // contents while the test runs.
    std::vector<std::string> rows = nettest::LoginTextRows();
    rows[CHAT_TEXT_CHANNEL_ROW] = "100%s sure %n";
    // The tables are held by a named variable because they must still be in place at the dispatch.
    // An unnamed temporary would be destroyed at the end of this statement.
    qmtest::ScopedTextTables texts({{CHAT_TEXT_TABLE, rows}});
    Dispatch(113, Cat({{19, 0}, Text("n"), Text("t")}));
    const auto* line = Record<CChatLineMsg>("MSGWIN");
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->m_text, "100%s sure %n");
    EXPECT_EQ(line->m_kind, 3u);
}

// A pet name is not dropped when its window is missing, as the pet values in the routes are. The
// packet is kept in the session and tried again on each ReceivePackets until the window is there.
TEST_F(WindowMessages, APetNameBeforeItsWindowArrivesTheFrameAfterTheWindowExists) {
    Without({"Pet_Interface"});
    // The 0xEE after the name is an extra byte the name does not need. It must neither spoil the
    // name nor stop the packet from being kept and read again.
    Dispatch(34, Cat({{1, 3}, Text("Rex"), {0xEE}}));
    EXPECT_EQ(m_session->DeferredCount(), 1u);
    m_session->ReceivePackets();  // still no window: waits again
    // The count must be exactly 1: 0 would mean the retry lost the packet, and 2 that it was put
    // back without the old one being taken out.
    EXPECT_EQ(m_session->DeferredCount(), 1u);
    // From here on nothing is dispatched again, so the name found below can only come from the
    // packet that was kept.
    m_windows.Add("Pet_Interface");
    m_session->ReceivePackets();
    EXPECT_EQ(m_session->DeferredCount(), 0u);
    const auto* name = Record<CPetNameMsg>("Pet_Interface");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->m_name, "Rex");
}

TEST_F(WindowMessages, PetNamesAreCutTo16Bytes) {
    Dispatch(34, Cat({{1, 3}, Text(std::string(20, 'p'))}));
    const auto* name = Record<CPetNameMsg>("Pet_Interface");
    ASSERT_NE(name, nullptr);
    // The name is shortened to its first 16 bytes and still delivered, so a name that is too long
    // does not cost the player the update.
    EXPECT_EQ(std::string(name->m_name), std::string(16, 'p'));
}

TEST_F(WindowMessages, DeferredPacketsStopAt256) {
    Without({"Pet_Interface"});
    // With no window, each of the 300 packets asks to wait. The queue takes 256 and the other 44
    // are not kept, which bounds what a server can pile up for a window that never opens.
    for (int n = 0; n < 300; ++n) Dispatch(34, Cat({{1, 3}, Text("Rex")}));
    EXPECT_EQ(m_session->DeferredCount(), CGameSession::MAX_DEFERRED);
}

TEST_F(WindowMessages, TheLastClubValueOfTheTeamListWins) {
    // Only the first and third teams have bit 0x40 and so carry a value, 5 and then 9. The list
    // has one club value for all of them: b leaves the 5 alone, and c replaces it with 9.
    Dispatch(67, TeamList(3, Cat({Team("a", 0x40, 5), Team("b", 0, 0), Team("c", 0x41, 9)})));
    const auto* list = Record<CClubMemberListMsg>("manager");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_count, 3);
    EXPECT_EQ(list->m_clubValue, 9u);
    EXPECT_STREQ(list->m_records[2].m_firstName, "c");
    // Besides the one list record at the manager, the waiting window gets a record of its own for
    // each team.
    EXPECT_EQ(m_windows.Waiting("FightClubCVCWaitWin").size(), 3u);
}

TEST_F(WindowMessages, TheTeamListKeeps100TeamsAndReadsThePast) {
    Bytes teams;
    // Names repeat every 26 teams, so team 26 is called the same as team 0. That does not reduce
    // the records: 120 teams still leave 120 in the waiting window.
    for (int n = 0; n < 120; ++n) teams = Cat({teams, Team(std::string(30, char('a' + n % 26)), 0, 0)});
    Dispatch(67, TeamList(120, teams));
    const auto* list = Record<CClubMemberListMsg>("manager");
    ASSERT_NE(list, nullptr);
    // The list record has a fixed capacity and stops storing there, but reading goes on to the end
    // of the message. The teams beyond the capacity are missing from the list and still reach the
    // waiting window below.
    EXPECT_EQ(list->m_count, CClubMemberListMsg::MAX_RECORDS);
    EXPECT_EQ(std::string(list->m_records[0].m_firstName), std::string(17, 'a')) << "names cut to 17";
    EXPECT_EQ(m_windows.Waiting("FightClubCVCWaitWin").size(), 120u)
        << "every team updates the waiting window";
}

TEST_F(WindowMessages, TheFightWindowsTakeTheTeamsWholeName) {
    // Sub-code 5 names a team in full; the team list must name it the same
    // way, or the waiting window would hold the team twice.
    const std::string name(30, 't');
    Dispatch(67, TeamList(1, Team(name, 0, 0)));
    const auto* list = Record<CClubMemberListMsg>("manager");
    const auto* entry = Record<CCvcEntryMsg>("FightClubCVCWaitWin");
    const auto* member = Record<CFightConfigMemberMsg>("FightClub_Config");
    // The three pointers are tested together because the checks below use them all and a null
    // would crash the run.
    ASSERT_TRUE(list && entry && member);
    EXPECT_EQ(std::string(list->m_records[0].m_firstName), std::string(17, 't')) << "the record cuts it";
    EXPECT_EQ(entry->m_name, name);
    EXPECT_EQ(member->m_name, name);
}

// The stored flag is a logical not of the wire byte: 0 becomes 1, while both 1 and 7 become 0. The
// 7 is there to tell this from flipping a single bit.
TEST_F(WindowMessages, FortressClubFlagsAreStoredInverted) {
    for (uint8_t wire : {uint8_t(0), uint8_t(1), uint8_t(7)}) {
        Fresh(true);
        Dispatch(35, Cat({{0, 1}, Text("b"), Text("c"), {wire, 1, 2}, U32(3), {4, 5}, U16(6), {7, 8}}));
        const auto* board = Record<CFortressBoardMsg>("FORTRESS_BOARD_WIN");
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->m_first.m_flag, wire == 0 ? 1 : 0) << int(wire);
    }
}

// Only the second name decides. Replacing the first with "x" leaves the notice the same side's,
// and replacing the second with "y" changes it even though the first still matches.
TEST_F(WindowMessages, FortressNoticeIsSameByTheSecondName) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {{"first side", "second side", true}, {"x", "second side", true}, {"first side", "y", false}};
    for (const Case& c : cases) {
        Fresh(true);
        Dispatch(35, Cat({{1, 0}, Text(c.a), Text(c.b)}));
        const auto* notice = Record<CFightNoticeMsg>("scene");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->m_same, c.same) << c.a << " / " << c.b;
    }
}

TEST_F(WindowMessages, FortressNamesKeepEight) {
    Bytes names;
    // Builds ten names of one letter, a to j, so a name tells its own position in the message.
    for (int n = 0; n < 10; ++n) names = Cat({names, Text(std::string(1, char('a' + n)))});
    Dispatch(35, Cat({{2, 0, 10}, names}));
    const auto* list = Record<CFortressNamesMsg>("FORTRESS_BOARD_WIN");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_names.size(), FORTRESS_NAMES);
    // Index 7 is the eighth letter, h. The first eight names are kept in order, and i and j are
    // left out without the message being refused.
    EXPECT_STREQ(list->m_names[7].data(), "h");
}

// In the two bodies the byte after the lobby number picks the family, 0 for TJS and 1 for CTF, and
// the next one is the flag that is kept. Each family remembers its own number, so the second list
// does not disturb the first.
TEST_F(WindowMessages, TheLobbyNumbersAreKeptAndResetWithTheSession) {
    Dispatch(37, {0, 5, 0, 1, 0});
    Dispatch(37, {0, 6, 1, 0, 0});
    EXPECT_EQ(m_session->m_lobbies.m_tjsNumber, 5);
    EXPECT_TRUE(m_session->m_lobbies.m_tjsFlag);
    EXPECT_EQ(m_session->m_lobbies.m_ctfNumber, 6);
    EXPECT_FALSE(m_session->m_lobbies.m_ctfFlag);
    m_session->Reset();
    // The number goes back to -1 and not to 0. Lobby numbers come from a byte, so no message can
    // match -1, while 0 could be taken for a real lobby.
    EXPECT_EQ(m_session->m_lobbies.m_tjsNumber, -1);
}

TEST_F(WindowMessages, RoomWritersReadBackWithBothTails) {
    auto body = [](const Bytes& message) { return Bytes(message.begin() + 1, message.end()); };
    CLobbyRoom room;
    room.number = 7;
    room.title = "Duel";
    room.state = 2;
    room.countA = 3;
    room.orderKey = 0x01020304;
    room.minLevel = 10;
    room.maxLevel = 40;
    room.countC = 4;
    room.map = 2;
    room.bet = 5000;
    room.mode = 1;
    m_windows.m_visible.insert("TJS_ROOMLIST");
    m_windows.m_visible.insert("CTF_ROOMLIST");
    Dispatch(37, body(WriteRoomList(5, true, true, {room})));
    // The same room is sent twice to the CTF list and the second copy is the one checked. It can
    // be right only if the first room's tail was read to its exact end.
    Dispatch(37, body(WriteRoomList(6, false, false, {room, room})));
    // Index 0 holds the reset that starts each list, so rooms begin at 1. That makes 1 the only
    // TJS room and 2 the second CTF room.
    const auto* tjs = Record<CTjsRoomMsg>("TJS_ROOMLIST", 1);
    const auto* ctf = Record<CCtfRoomMsg>("CTF_ROOMLIST", 2);
    ASSERT_TRUE(tjs && ctf);
    EXPECT_EQ(tjs->m_number, 7);
    EXPECT_STREQ(tjs->m_title, "Duel");
    EXPECT_EQ(tjs->m_state, 2);
    EXPECT_EQ(tjs->m_countA, 3);
    EXPECT_EQ(tjs->m_orderKey, 0x01020304u);
    EXPECT_EQ(tjs->m_minLevel, 10);
    EXPECT_EQ(tjs->m_maxLevel, 40);
    EXPECT_EQ(tjs->m_countC, 4);
    EXPECT_EQ(tjs->m_map, 2);
    EXPECT_STREQ(ctf->m_title, "Duel");
    EXPECT_EQ(ctf->m_orderKey, 0x01020304u);
    EXPECT_EQ(ctf->m_countC, 4);
    EXPECT_EQ(ctf->m_map, 2);
    // The bet and the mode are checked on the CTF side only; the fields both lists share are
    // checked on either record.
    EXPECT_EQ(ctf->m_bet, 5000u);
    EXPECT_EQ(ctf->m_mode, 1);
    Dispatch(37, body(WriteWaitRoomMembers(6, false, {{"Ann", 1, 1, 0, 0, 2}})));
    // The member is at index 1 because another record waits in front of it, as in the 37/3/4
    // route, where the room is entered before a member is added.
    const auto* member = Record<CWaitRoomMemberMsg>("CTF_WAITROOM", 1);
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member->m_name, "Ann");
    // Index 4 is the last of the member's five numbers, 1, 1, 0, 0, 2, so a right value here also
    // means the four before it were read at the right width.
    EXPECT_EQ(member->m_values[4], 2);
}

TEST_F(WindowMessages, TheTradeWindowTakesTheFourFunctionFlags) {
    // 0x15 is 10101 in binary, so bits 0, 2 and 4 are set. The trade window gets bits 0 to 3 as
    // separate flags, which gives true, false, true, false; the menu keeps the whole value, bit 4
    // included.
    Dispatch(106, Cat({{0}, Text("NPC"), {0}, U32(0x15), U32(2)}));
    const auto* flags = Record<CTradeFunctionsMsg>("TRADE_WINDOW");
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->m_functions[0]);
    EXPECT_FALSE(flags->m_functions[1]);
    EXPECT_TRUE(flags->m_functions[2]);
    EXPECT_FALSE(flags->m_functions[3]);
    const auto* menu = Record<CNpcMenuMsg>("NPC_FUNCTION_SELECT_WIN");
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->m_name, "NPC");
    EXPECT_EQ(menu->m_flags, 0x15u);
}

TEST_F(WindowMessages, TheClubDepositModeFollowsTheSubCode) {
    for (uint8_t subCode : {uint8_t(7), uint8_t(11)}) {
        Fresh(true);
        // The two sub-codes have different bodies for the same operation 0: 7 has a byte in front
        // of it and 11 has none. Reading 11 with the layout of 7 would run out of bytes.
        Dispatch(106, subCode == 7 ? Bytes{7, 0, 0} : Bytes{11, 0});
        // The record at index 0 clears the deposit window, and the mode follows at index 1.
        const auto* mode = Record<CWindowValueMsg>("CLUB_DEPOSIT_WINDOW", 1);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->m_value, subCode == 11 ? 1u : 0u);
    }
}

// With the party window closed, the message fills a party list held by the session, made when it
// is first needed. With the window open the list is not made, as the next test shows.
TEST_F(WindowMessages, PartyFormFourFillsThePartyListWithoutAWindow) {
    Without({"TEAM_WINDOW"});
    Dispatch(58, Cat({{4}, Text(std::string(150, 'l')), {3}}));
    ASSERT_NE(m_session->m_party, nullptr);
    ASSERT_EQ(m_world.m_party.size(), 1u);
    EXPECT_EQ(m_world.m_party[0], "team " + std::string(100, 'l') + " 3") << "names cut to 100";
    EXPECT_EQ(m_windows.m_calls.size(), 0u) << "no window is made";
    // The list belongs to the session and goes with it, so members of an old party cannot show up
    // after the session is reset.
    m_session->Reset();
    EXPECT_EQ(m_session->m_party, nullptr);
}

TEST_F(WindowMessages, PartyMembersReachTheWindowWithTheirValue) {
    Dispatch(58, Cat({{7}, Text("m"), {1, 1}, U32(5), {9}, Text("note")}));
    const auto* member = Record<CTeamMemberMsg>("TEAM_WINDOW");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->m_id, MSG_TEAM_UPDATE_MEMBER);
    // The wire carries the value as an offset: 5 is stored as PARTY_VALUE_BASE + 5.
    EXPECT_EQ(member->m_member.m_value, PARTY_VALUE_BASE + 5);
    EXPECT_STREQ(member->m_member.m_text, "note");
    EXPECT_FALSE(member->m_member.IsFlagged());
    EXPECT_EQ(m_session->m_party, nullptr) << "no party list while the window is open";
}

// An end message carries a kind, and the record stores it as an action one higher, because action
// 0 already means a start. An end of kind 0 therefore becomes 1.
TEST_F(WindowMessages, ATimerEndOfKindZeroArrivesAsActionOne) {
    Dispatch(78, Cat({{1}, Text("t"), {0}}));
    const auto* timer = Record<CTimerMsg>("manager");
    ASSERT_NE(timer, nullptr);
    EXPECT_STREQ(timer->m_name, "t");
    EXPECT_EQ(timer->m_action, 1);
    EXPECT_EQ(timer->m_value, 0u);
}

// Kind 255's end is action 256, an end still (not a start, as a byte's 0 would be).
TEST_F(WindowMessages, ATimerEndOfKind255StaysAnEnd) {
    Dispatch(78, Cat({{1}, Text("t"), {255}}));
    const auto* timer = Record<CTimerMsg>("manager");
    ASSERT_NE(timer, nullptr);
    // 255 + 1 needs more than eight bits. In a byte it would wrap to 0 and the end would be taken
    // for a start, so the action must stay wider than the kind it comes from.
    EXPECT_EQ(timer->m_action, 256);
}

// With three lines, the line at position n on the wire is stored at index 2 - n. The first goes to
// index 2 and the third to index 0, and the values move together with their texts.
TEST_F(WindowMessages, TheEventLogIsStoredReversed) {
    Dispatch(33, Cat({{3, 1, 3}, U32(1), Text("first"), U32(2), Text("second"), U32(3), Text("third")}));
    const auto* lines = Record<CEventLogLinesMsg>("manager");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->m_count, 3);
    EXPECT_STREQ(lines->m_texts[2], "first");
    EXPECT_STREQ(lines->m_texts[0], "third");
    EXPECT_EQ(lines->m_values[2], 1u);
}

TEST_F(WindowMessages, TheEventLogKeeps100LinesReversed) {
    Bytes entries;
    // The number in each text is its position on the wire, so the checks below can tell which
    // lines were kept and where they went.
    for (int n = 0; n < 120; ++n) entries = Cat({entries, U32(uint32_t(n)), Text("l" + std::to_string(n))});
    Dispatch(33, Cat({{3, 1, 120}, entries}));
    const auto* lines = Record<CEventLogLinesMsg>("manager");
    ASSERT_NE(lines, nullptr);
    // The count is brought down to 100 before the lines are turned round. The first 100 on the
    // wire are kept, l0 at index 99 down to l99 at index 0, and l100 to l119 are left out.
    EXPECT_EQ(lines->m_count, 100);
    EXPECT_STREQ(lines->m_texts[99], "l0");
    EXPECT_STREQ(lines->m_texts[0], "l99");
}

TEST_F(WindowMessages, SceneNoticesChangeLayoutAfter218) {
    g_config.m_clientVersion = 218;
    // Both halves of the test send a byte and two texts, so only the client version decides how
    // they are read. At 218 the first text is the notice.
    Dispatch(97, Cat({{7}, Text("old"), Text("extra")}));
    const auto* old = Record<COldNoticeMsg>("scene");
    ASSERT_NE(old, nullptr);
    EXPECT_STREQ(old->m_text, "old");

    Fresh(true);
    // 219 is the first version with the new layout. The record then keeps the leading byte and
    // both texts.
    g_config.m_clientVersion = 219;
    Dispatch(97, Cat({{7}, Text("a"), Text("b")}));
    const auto* notice = Record<CNoticeMsg>("scene");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->m_a, 7);
    EXPECT_STREQ(notice->m_text2, "b");
}

TEST_F(WindowMessages, NameListsCountEntriesOfOtherTypes) {
    Dispatch(111,
             Cat({{1, 3, 0}, Text(std::string(60, 'a')), {5}, {1}, Text("b"), Text(std::string(20, 'c'))}));
    // The entry of type 5 has no texts, but it takes a place in the list. Its name stays empty at
    // index 1 and the third entry is found at index 2; skipping it would move b and its second
    // name down by one.
    const auto* list = Record<CNameListMsg>("scene");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_count, 3);
    EXPECT_EQ(std::string(list->m_names[0]), std::string(50, 'a'));
    EXPECT_STREQ(list->m_names[1], "");
    // The two texts of an entry have their own limits: a 60-letter name is cut to 50 bytes and a
    // 20-letter second name to 14.
    EXPECT_EQ(std::string(list->m_seconds[2]), std::string(14, 'c'));
}

TEST_F(WindowMessages, InventoryItemsByOptionForm) {
    // The three messages share this beginning and differ from the next byte on, which is the
    // option form. There is no fresh world between them, so their records collect at indexes 0, 1
    // and 2.
    const Bytes head = Cat({{1}, U32(2), U32(3), {4}, Text("i"), U32(0), {5}});
    Dispatch(15, Cat({head, {0}, U16(6)}));
    // The thirteen option bytes are numbered 1 to 13, so each value is its index plus one. That
    // makes it visible that the tenth byte is left at 0 while the later ones keep their own
    // places: index 12 still holds 13.
    Dispatch(15, Cat({head, {1}, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {0}}));
    // Form 2 brings neither a count nor options, so the item gets a count of 1 and the value that
    // stands for no date.
    Dispatch(15, Cat({head, {2}}));
    ASSERT_EQ(m_world.m_records.size(), 3u);
    EXPECT_EQ(Posted<CInvenItemMsg>(0)->m_v3, 6u) << "form 0 brings the count";
    const CInvenItemMsg* options = Posted<CInvenItemMsg>(1);
    EXPECT_EQ(options->m_v3, 1u);
    EXPECT_EQ(options->m_options[8], 9);
    EXPECT_EQ(options->m_options[9], 0) << "the tenth is read past";
    EXPECT_EQ(options->m_options[12], 13);
    EXPECT_EQ(Posted<CInvenItemMsg>(2)->m_v3, 1u);
    EXPECT_EQ(Posted<CInvenItemMsg>(2)->m_expiry[0], ITEM_NO_DATE);
}

TEST_F(WindowMessages, ClubDepositItemsBothWays) {
    // A case gives the wire form, the option form and the depositor with the id and count they
    // must lead to. The defaults use limit 0xFFFE, which is -2 as a signed 16-bit number. The last
    // two cases send 5 instead, so the flag's own -2 can be told from a limit that was merely
    // read.
    struct Case {
        uint8_t form, optionForm;
        bool depositor;
        uint32_t id;
        uint16_t count;
        uint8_t everyMember = 9;
        uint16_t limit = 0xFFFE;
        int32_t gradeLimit = -2;  // sign-extended
    } cases[] = {{1, 1, true, MSG_CLUB_DEPOSIT_ITEM_OPTIONS, 1},
                 {1, 0, false, MSG_CLUB_DEPOSIT_ITEM, 4},
                 {2, 1, false, MSG_CLUB_DEPOSIT_ITEM_OPTIONS, 1},
                 {2, 2, true, MSG_CLUB_DEPOSIT_ITEM, 1},
                 // The every-member flag stands for the limit.
                 {1, 0, false, MSG_CLUB_DEPOSIT_ITEM, 4, 1, 5, -2},
                 {1, 0, false, MSG_CLUB_DEPOSIT_ITEM, 4, 0, 5, 5}};
    for (const Case& c : cases) {
        Fresh(true);
        // The option form sets what follows it: a 16-bit count for form 0, thirteen option bytes
        // and a zero for form 1, nothing for form 2. Only form 0 can say 4, so the other cases
        // expect a count of 1.
        Bytes options = c.optionForm == 0 ? U16(4) : c.optionForm == 1 ? Cat({Bytes(13, 1), {0}}) : Bytes{};
        // The name is on the wire only behind a 1. Bytes{0} is one zero byte here; with round
        // brackets it would be an empty vector, and the fields after it would be read one byte
        // early.
        Bytes flag = c.depositor ? Cat({{1}, Text("Dee")}) : Bytes{0};
        Dispatch(27, Cat({{c.form, 7},
                          U32(2),
                          {3},
                          Text("i"),
                          U32(0),
                          {c.optionForm},
                          options,
                          flag,
                          {c.everyMember},
                          U16(c.limit),
                          U32(5),
                          U32(6)}));
        const auto* item = Record<CClubDepositItemMsg>("CLUB_DEPOSIT_WINDOW");
        ASSERT_NE(item, nullptr) << int(c.form) << "/" << int(c.optionForm);
        // The record's id follows the option form and not the outer form: option form 1 gives the
        // record with options under both 1 and 2.
        EXPECT_EQ(item->m_id, c.id);
        EXPECT_EQ(item->m_count, c.count);
        EXPECT_EQ(item->m_slot, 7);
        EXPECT_STREQ(item->m_depositor, c.depositor ? "Dee" : "");
        EXPECT_EQ(item->m_gradeLimit, c.gradeLimit);
        EXPECT_EQ(item->m_b, 6u);
    }
}

TEST_F(WindowMessages, ClubStorageWritersReadBack) {
    auto body = [](const Bytes& message) { return Bytes(message.begin() + 1, message.end()); };
    CClubStoredItem stored;
    stored.slot = 3;
    stored.itemId = 51001;
    stored.name = "Lantern Oil";
    stored.count = 12;
    stored.depositor = "Birch";
    // 65535 is sent as 16 bits and read back as a signed number, so it arrives as -1.
    stored.gradeLimit = 65535;
    stored.b = 9;
    Dispatch(SERVER_ITEM_STORED, body(WriteClubStoredItem(stored)));
    const auto* item = Record<CClubDepositItemMsg>("CLUB_DEPOSIT_WINDOW");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_id, MSG_CLUB_DEPOSIT_ITEM);
    EXPECT_EQ(item->m_slot, 3);
    EXPECT_EQ(item->m_itemId, 51001u);
    EXPECT_EQ(item->m_count, 12);
    EXPECT_STREQ(item->m_depositor, "Birch");
    EXPECT_EQ(item->m_gradeLimit, -1);
    EXPECT_EQ(item->m_b, 9u);

    Fresh(true);
    stored.depositor.clear();
    // The grade limit is still 65535 from the first message. The flag must win over it, so the
    // limit read back is the every-member value and not -1.
    stored.everyMember = true;
    Dispatch(SERVER_ITEM_STORED, body(WriteClubStoredItem(stored)));
    item = Record<CClubDepositItemMsg>("CLUB_DEPOSIT_WINDOW");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->m_depositor, "");
    EXPECT_EQ(item->m_gradeLimit, CLUB_DEPOSIT_LIMIT_EVERY_MEMBER);

    Fresh(true);
    Dispatch(SERVER_ITEM_STORE_SLOT, body(WriteClubStorageSlotEmptied(3)));
    const auto* removed = Record<CClubDepositRemoveMsg>("CLUB_DEPOSIT_WINDOW");
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->m_slot, 3);
    Fresh(true);
    // Slot 0 means the whole deposit window and not a slot: it arrives as a plain clear signal,
    // whereas slot 3 above arrives as a removal that names its slot.
    Dispatch(SERVER_ITEM_STORE_SLOT, body(WriteClubStorageSlotEmptied(0)));
    const auto* cleared = Record<CSignalMsg>("CLUB_DEPOSIT_WINDOW");
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared->m_id, MSG_CLUB_DEPOSIT_CLEAR);

    Fresh(true);
    Dispatch(SERVER_NPC_SERVICE, body(WriteClubStorageOpen()));
    // Opening clears the window first, so the mode is at index 1. Its value 0 is the one that
    // sub-code 7 gives; sub-code 11 would give 1.
    const auto* mode = Record<CWindowValueMsg>("CLUB_DEPOSIT_WINDOW", 1);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->m_id, MSG_CLUB_DEPOSIT_MODE);
    EXPECT_EQ(mode->m_value, 0u);
    Fresh(true);
    Dispatch(SERVER_NPC_SERVICE, body(WriteClubStorageMoney(1234567)));
    const auto* money = Record<CWindowValueMsg>("CLUB_DEPOSIT_WINDOW");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->m_id, MSG_CLUB_DEPOSIT_VALUE);
    EXPECT_EQ(money->m_value, 1234567u);
}

TEST_F(WindowMessages, FightClubWritersReadBack) {
    auto body = [](const Bytes& message) { return Bytes(message.begin() + 1, message.end()); };
    CFightClubFigures figures;
    figures.a = 10000;
    figures.b = 250000;
    figures.limit = 4;
    // One section well into the array is set and the rest keep their defaults, so a reader that is
    // off by one entry would not find the 9 at index 7.
    figures.sections[7] = 9;
    Dispatch(SERVER_NPC_SERVICE, body(WriteFightClubFigures(figures)));
    const auto* values = Record<CFightManagerValuesMsg>("FightClub_Manager");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->m_a, 10000u);
    EXPECT_EQ(values->m_b, 250000u);
    EXPECT_EQ(values->m_c, 4);
    EXPECT_EQ(values->m_values[7], 9u);

    Fresh(true);
    // The second argument chooses the window: 1 is the club-versus-club one, and 0 would go to
    // FightClub_WaitWin, as the 106/9/4 routes show.
    Dispatch(SERVER_NPC_SERVICE, body(WriteFightClubWait(500007, 1, 2, 3)));
    const auto* wait = Record<CWindowValuesMsg>("FightClubCVCWaitWin");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->m_values[0], 500007u);
    EXPECT_EQ(wait->m_a, 1);
    EXPECT_EQ(wait->m_values[1], 2u);
    EXPECT_EQ(wait->m_values[2], 3u);
    Fresh(true);
    // Closing leaves no record to look up, only window calls, so Run is used instead of Dispatch.
    // Its list is not sorted here, which makes the front entry the first window that is hidden.
    const Effects closed = Run(SERVER_NPC_SERVICE, body(WriteFightClubClose()));
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed.front(), "hide FightClub_WaitWin");
}

// ---- Objects in view (7) and the map's messages ----

Bytes Npc(uint32_t id) {
    // The leading 1 is the object's kind. The record ends with the name part, two texts and a
    // byte, which TheNpcNamePartHoldsTwoFields reads back.
    return Cat({{1},
                U32(id),
                U32(2200001),
                U16(3),
                U16(4),
                {2},
                Bytes(24, 0),
                {1},
                Text("npc"),
                Text("title"),
                {5}});
}

Bytes Monster(uint32_t id, bool newLayout) {
    Bytes head = Cat({{2}, U32(id), U32(2100001), U16(3), U16(4), {2}});
    // The newer layout puts two more 32-bit values, eight bytes in all, between the common
    // beginning and the rest. Nothing in the record says which layout it has; the reader must know
    // it from the client version.
    if (newLayout) head = Cat({head, U32(1), U32(2)});
    return Cat({head, {1}, Bytes(16, 0), U16(0x0003), U32(7), U32(8)});
}

Bytes AreaMarker(uint32_t id) {
    // An area marker has kind 4 and a fixed size, with no texts, so a batch can mix it with the
    // longer kinds and test that reading goes on at the right byte.
    return Cat({{4}, U32(id), U16(1), U16(2), U16(3), U16(4)});
}

TEST_F(WindowMessages, AnEmptyBatchOfObjectsOnlyReArms) {
    m_connection->EnableWriteNotify(0);
    // A count of 0 is a valid batch and delivers nothing, so the connection's event mask is the
    // only sign that it was handled to the end. A batch that is dropped leaves the mask as it was.
    EXPECT_EQ(Run(7, U16(0)), Effects{});
    EXPECT_EQ(m_connection->SelectMask(), CConnection::WRITE_CLOSE_EVENTS);
}

TEST_F(WindowMessages, ObjectsAreDeliveredInOrderEachMarkedBeforeTheNext) {
    std::vector<std::string> seen;
    // The callback runs while each record is handed over, so it can note which ids are already
    // marked at that moment. Looking after the dispatch would show only the final state.
    m_world.m_onHand = [&](const CMsgPayload& record) {
        seen.push_back(std::to_string(record.m_id) + (m_charResources->FindIdFlag(11) ? " 11" : "") +
                       (m_charResources->FindIdFlag(14) ? " 14" : "") +
                       (m_charResources->FindIdFlag(12) ? " 12" : ""));
    };
    Dispatch(7, Cat({U16(3), Npc(11), AreaMarker(14), Monster(12, false)}));
    // Each record sees the marks of those before it but not its own: the NPC sees none, the area
    // marker sees 11, and the monster sees 11 and 14. The marks are made one by one, straight
    // after each delivery.
    EXPECT_EQ(seen, (std::vector<std::string>{"58", "79 11", "57 11 14"}));
    ASSERT_NE(m_charResources->FindIdFlag(14), nullptr);
    EXPECT_EQ(m_charResources->FindIdFlag(14)->m_flag, ID_FLAG_AREA_MARKER);
    EXPECT_EQ(m_charResources->FindIdFlag(12)->m_flag, ID_FLAG_MONSTER);
}

TEST_F(WindowMessages, TheNpcNamePartHoldsTwoFields) {
    const CObjectAppearMsg* npc = nullptr;
    CObjectAppearMsg copy;
    m_world.m_onHand = [&](const CMsgPayload& record) {
        // The record is copied because the reference is good only during the call. The comma makes
        // both assignments depend on the if, so npc stays null unless a record of this type came.
        if (const auto* r = dynamic_cast<const CObjectAppearMsg*>(&record)) copy = *r, npc = &copy;
    };
    Dispatch(7, Cat({U16(1), Npc(11)}));
    ASSERT_NE(npc, nullptr);
    EXPECT_STREQ(npc->m_name, "npc");
    // Both texts share one buffer, the second at byte 64. The first ends with its own zero before
    // that, which is why m_name alone reads as "npc".
    EXPECT_STREQ(npc->m_name + 64, "title");
    EXPECT_EQ(npc->m_nameByte, 5);
}

TEST_F(WindowMessages, MonsterRecordsByClientVersion) {
    struct Case {
        uint16_t version;
        bool newLayout;
        bool delivered;
    } cases[] = {{230, false, true}, {231, true, true}, {231, false, false}};
    // Version 230 reads the old layout and 231 the new one. The last case sends the old layout to
    // 231: the record is eight bytes too short for what is read, so the monster is not delivered.
    for (const Case& c : cases) {
        Fresh(true);
        g_config.m_clientVersion = c.version;
        Effects effects = Run(7, Cat({U16(1), Monster(12, c.newLayout)}));
        EXPECT_EQ(effects, c.delivered ? Effects{"hand:57/0"} : Effects{}) << c.version << " " << c.newLayout;
    }
}

TEST_F(WindowMessages, AnUnknownKindDropsTheWholeBatch) {
    m_connection->EnableWriteNotify(0);
    const uint16_t mask = m_connection->SelectMask();
    // The NPC in front is complete and valid, yet it is not delivered either. The whole batch is
    // read before any object is handed over, so an unknown kind, whose length cannot be known,
    // leaves no half of a batch behind.
    EXPECT_EQ(Run(7, Cat({U16(2), Npc(11), {8}, U32(9)})), Effects{});
    // No id is marked, so when the objects are sent again they do not meet marks left from a batch
    // that never arrived.
    EXPECT_EQ(m_charResources->GetIdFlagCount(), 0u);
    EXPECT_EQ(m_connection->SelectMask(), mask) << "not re-armed";
}

TEST_F(WindowMessages, ZoneMarkersByClientVersion) {
    CZoneMarkerMsg marker;
    m_world.m_onHand = [&](const CMsgPayload& record) {
        if (const auto* r = dynamic_cast<const CZoneMarkerMsg*>(&record)) marker = *r;
    };
    // 250 is the last version without a style byte, so the marker gets the default style.
    g_config.m_clientVersion = 250;
    Dispatch(48, Cat({{0}, U32(5), U16(1), U16(2), U16(3), U16(4)}));
    EXPECT_EQ(marker.m_id, 5u);
    EXPECT_EQ(marker.m_style, ZONE_BYTE_DEFAULT);
    EXPECT_EQ(marker.m_y2, 4);
    // From 251 a style byte follows the id. The last coordinate must still be 4: with the old
    // layout the 7 would be read as part of the first coordinate and all four would be wrong.
    g_config.m_clientVersion = 251;
    Dispatch(48, Cat({{0}, U32(6), {7}, U16(1), U16(2), U16(3), U16(4)}));
    EXPECT_EQ(marker.m_id, 6u);
    EXPECT_EQ(marker.m_style, 7);
    EXPECT_EQ(marker.m_y2, 4);
}

}  // namespace
