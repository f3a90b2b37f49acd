// The CTF lobby's windows: joining by title (an unlisted room with its
// password), the filter applied when its panel closes, the map arrows, the
// two teams' limits and moves, the kick buttons, the chat's lines and a new
// room starting afresh. Clicks go through the input queue; the server's
// records reach the windows through their ports.
#include "windows/community/ctf_room_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "tests/support/player_clicks.h"
#include "tests/support/table_builder.h"
#include "tests/windows/community/lobby_fixture.h"
#include "ui/edit_box.h"
#include "windows/community/lobby_parts.h"

namespace {

using clubtest::Bytes;
using clubtest::operator+;
using lobbytest::kCtfLobby;
using qmreq::Text;

class CtfRoomFixture : public lobbytest::LobbyFixture {
protected:
    // Map table 128 with the rows' names.
    void Maps(int rows) {
        qmtest::TableBuilder maps(uint32_t(rows), 12);
        maps.U8(0).Text(1).Text(2);
        for (int c = 3; c < 12; ++c) maps.U32(c);
        for (int r = 0; r < rows; ++r) {
            maps.Set(1, r, "map " + std::to_string(r));
            for (int view = 0; view < 3; ++view) maps.Set(3 + 3 * view, r, 10000);
        }
        m_db.Write(CTF_MAP_TABLE, maps);
    }
    void CtfRoom(CBaseWindow* list, uint8_t number, const std::string& title, uint32_t key, uint8_t state = 1,
                 uint32_t bet = 0, uint8_t map = 0, uint8_t minLevel = 1) {
        auto room = std::make_unique<CCtfRoomMsg>();
        room->m_number = number;
        CopyRecordText(room->m_title, title.c_str());
        room->m_orderKey = key;
        room->m_state = state;
        room->m_bet = bet;
        room->m_map = map;
        room->m_minLevel = minLevel;
        room->m_maxLevel = 99;
        Post(list, std::move(room));
    }
    void Player(CBaseWindow* room, const char* name, uint8_t owner, uint8_t team, uint8_t ready = 0) {
        auto record = std::make_unique<CWaitRoomMemberMsg>(MSG_WAIT_ROOM_ADD_MEMBER);
        CopyRecordText(record->m_name, name);
        record->m_values[0] = owner;
        record->m_values[1] = ready;
        record->m_values[4] = team;
        Post(room, std::move(record));
    }
    void Team(CBaseWindow* room, const char* name, uint8_t team) {
        auto record = std::make_unique<CWaitRoomMemberMsg>(MSG_WAIT_ROOM_MEMBER_VALUE);
        CopyRecordText(record->m_name, name);
        record->m_values[0] = team;
        Post(room, std::move(record));
    }
    static std::vector<std::string> Names(const std::vector<CCTFWaitRoomWindow::CTFWaitPlayer>& team) {
        std::vector<std::string> out;
        for (const auto& p : team) out.push_back(p.name);
        return out;
    }
};

TEST_F(CtfRoomFixture, RoomsJoinByTheirExactTitleAndTheUnlistedOneWithItsPassword) {
    auto* list = Add<CCTFRoomListWindow>();
    list->Show();
    CtfRoom(list, 1, "open five", 5);
    CtfRoom(list, 2, "secret", 9, 0);
    CtfRoom(list, 3, "open nine", 9);
    EXPECT_EQ(list->ShownTitles(), (std::vector<std::string>{"open nine", "open five"}));
    // The second row, picked by a click, fills the title box.
    m_driver.Click(0, 100 + 60, 60 + 66 + 25 + 5);
    m_driver.Frame();
    EXPECT_STREQ(list->TitleBox()->GetCurrentText(), "open five");
    Sent();
    ClickChild(list, "CTF_ROOMLIST_JOIN_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 2, 1} + Text("")}));
    Result(list, MSG_JOIN_ROOM_ANSWER, 0);
    list->TitleBox()->SetText("secre");
    ClickChild(list, "CTF_ROOMLIST_JOIN_BUTTON");
    EXPECT_TRUE(Sent().empty()) << "no room of that title";
    list->TitleBox()->SetText("secret");
    ClickChild(list, "CTF_ROOMLIST_JOIN_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 2, 2} + Text(CTF_UNLISTED_PASSWORD)}));
    // Accepted: the list goes and the waiting room opens for the room.
    Result(list, MSG_JOIN_ROOM_ANSWER, 1);
    EXPECT_FALSE(list->IsVisibleInTree());
    CBaseWindow* room = m_driver.Mgr().FindWindowByName(CTF_WAIT_ROOM_WINDOW_NAME, 0, true);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->IsVisibleInTree());
}

// A room kept off the list is joined by its title typed into the title box:
// a click on the box hands it the keys (the letters went to the game as its
// keys before), the title is typed, and JOIN asks for the room.
TEST_F(CtfRoomFixture, AnUnlistedRoomIsJoinedByTheTitleTyped) {
    auto* list = Add<CCTFRoomListWindow>();
    list->Show();
    list->SetActive(true, false);
    CtfRoom(list, 2, "secret", 9, 0);
    CtfRoom(list, 3, "open nine", 9);
    m_driver.Click(0, 100 + 60, 60 + 240);  // the title box, (13, 231)-(177, 249) in the list
    m_driver.Frame();
    ASSERT_TRUE(list->TitleBox()->IsFocused());
    m_driver.Type("secret");
    m_driver.Frame();
    Sent();
    ClickChild(list, "CTF_ROOMLIST_JOIN_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 2, 2} + Text(CTF_UNLISTED_PASSWORD)}));
}

// Two rooms may share a title: the row the player picks is the room joined,
// whichever of the two the list holds first.
// The game's Escape, after a click on the field took the room's focus,
// leaves the room as QUIT does: the leave goes once (an Escape before the
// answer passes the room by, to the system window), and the server's word
// that the player left closes it.
TEST_F(CtfRoomFixture, TheGamesEscapeLeavesTheRoomAsQuitDoes) {
    auto* room = Add<CCTFWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Player(room, "Ann", 1, 0);
    Player(room, "Me", 0, 1);
    qmtest::PlayerClick(m_driver, 0, 790, 590);  // the field
    Sent();
    ASSERT_TRUE(m_driver.Mgr().HideTopWindow());
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 3, 3}}));
    // Escape again before the answer: the leave is on its way already.
    EXPECT_FALSE(m_driver.Mgr().HideTopWindow()) << "the system window's turn";
    m_driver.Frame();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(room->IsVisibleInTree());
    auto left = std::make_unique<CWindowNameMsg>(MSG_WAIT_ROOM_REMOVE);
    CopyRecordText(left->m_name, "Me");
    Post(room, std::move(left));
    EXPECT_FALSE(room->IsVisibleInTree());
}

TEST_F(CtfRoomFixture, ARowPickedJoinsItsOwnRoomWhenTitlesAreAlike) {
    auto* list = Add<CCTFRoomListWindow>();
    list->Show();
    CtfRoom(list, 4, "duel", 5);
    CtfRoom(list, 5, "duel", 9);
    const uint8_t rowRooms[2] = {5, 4};  // the higher key first
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        m_driver.Click(0, 100 + 60, 60 + 66 + 25 * row + 5);
        m_driver.Frame();
        ASSERT_EQ(list->GetSelectedRoom(), rowRooms[row]);
        Sent();
        ClickChild(list, "CTF_ROOMLIST_JOIN_BUTTON");
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 2, rowRooms[row]} + Text("")}));
        Result(list, MSG_JOIN_ROOM_ANSWER, 0);
    }
}

// The map let go (85) or a server change (86) takes the list and the new
// room form away, as the TJS lobby's; the waiting room stays on a map
// change (its players wait on the server's word) and, with the stay flag,
// on a server change too.
TEST_F(CtfRoomFixture, AMapOrServerChangeClosesTheListAndTheForm) {
    for (const uint32_t event : {lobby::LOBBY_MAP_RELEASED_EVENT, lobby::LOBBY_SERVER_CHANGE_EVENT}) {
        SCOPED_TRACE(event);
        auto* form = Add<CCTFNewRoomWindow>();
        form->Hide();
        auto* list = Add<CCTFRoomListWindow>();
        list->Show();
        auto* room = Add<CCTFWaitRoomWindow>();
        room->Open(0, 0, 0, 0, 0);
        GameSession().m_lobbies.m_ctfFlag = true;
        ClickChild(list, "CTF_ROOMLIST_CREATE_BUTTON");
        ASSERT_TRUE(form->IsVisibleInTree());
        m_driver.Mgr().PostToAllWindows(event);
        m_driver.Frame(2);
        EXPECT_FALSE(list->IsVisibleInTree());
        EXPECT_FALSE(form->IsVisibleInTree());
        EXPECT_TRUE(room->IsVisibleInTree());
        GameSession().m_lobbies.m_ctfFlag = false;
        for (CBaseWindow* w : {static_cast<CBaseWindow*>(form), static_cast<CBaseWindow*>(list),
                               static_cast<CBaseWindow*>(room)})
            m_driver.Mgr().RemoveWindow(w);
    }
}

TEST_F(CtfRoomFixture, TheFilterAppliesWhenItsPanelClosesAndTheMoneyAlways) {
    Level(20);
    Money(1000);
    Maps(2);
    auto* list = Add<CCTFRoomListWindow>();
    list->Show();
    CtfRoom(list, 1, "cheap", 5, 1, 100);
    CtfRoom(list, 2, "dear", 4, 1, 5000);
    CtfRoom(list, 3, "high", 3, 1, 0, 0, 30);
    CtfRoom(list, 4, "far map", 2, 1, 0, 1);
    EXPECT_EQ(list->ShownTitles().size(), 4u) << "shown unfiltered as they come";
    ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
    ASSERT_TRUE(list->IsFilterOpen());
    ClickChild(list, "CTF_ROOMLIST_FILTER_MAPCHECK_BUTTON", 1);  // map 1 off
    EXPECT_EQ(list->ShownTitles().size(), 4u) << "nothing before the panel closes";
    ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
    EXPECT_EQ(list->ShownTitles(), (std::vector<std::string>{"cheap"}));
}

TEST_F(CtfRoomFixture, BetsAboveTwoToTheThirtyOneAreTypedSentAndFiltered) {
    Level(20);
    Money(4000000000u);
    Maps(1);
    // The new room's bet, above 2^31.
    auto* form = Add<CCTFNewRoomWindow>();
    form->ResetForm();
    form->Box(0)->SetText("Rich");
    form->Box(3)->SetText("3000000000");
    m_driver.Frame();
    Sent();
    ClickChild(form, "CTF_NEWROOM_OK_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 1} + Text("Rich") + Text("") +
                                          Bytes{16, 0, 255, 0, 0xB2, 0xD0, 0x5E, 0x00, 0}}));
    // The list's filter bet: rooms of at least 2,400,000,000.
    auto* list = Add<CCTFRoomListWindow>();
    list->Show();
    CtfRoom(list, 1, "dear", 5, 1, 2500000000u);
    CtfRoom(list, 2, "less dear", 4, 1, 2300000000u);
    ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
    ASSERT_TRUE(list->IsFilterOpen());
    CBaseWindow* bet = Child(list, "CTF_ROOMLIST_FILTER_BET_EDITBOX");
    ASSERT_NE(bet, nullptr);
    static_cast<CEditBox*>(bet)->SetText("");
    ClickChild(list, "CTF_ROOMLIST_FILTER_BET_EDITBOX");
    m_driver.Type("2400000000");
    m_driver.Frame();
    ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
    EXPECT_EQ(list->ShownTitles(), (std::vector<std::string>{"dear"}));
    // Opened again, the panel shows the filter bet as it is.
    ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
    EXPECT_STREQ(static_cast<CEditBox*>(bet)->GetCurrentText(), "2400000000");
}

// The filter panel's level check boxes, level boxes and bet direction, set
// as a player sets them: a click on a check box or the direction's face, a
// click into a box, its digits rubbed out and new ones typed.
TEST_F(CtfRoomFixture, TheFiltersLevelLimitsAndBetDirectionPickTheRooms) {
    struct Case {
        const char* what;
        bool minOn;
        const char* min;
        bool maxOn;
        const char* max;
        bool atMost;  // the bet direction's face clicked once: rooms up to the bet
        const char* bet;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"level min 10: rooms admitting below it go", true, "10", false, "255", false, "0", {"b"}},
        {"level max 30: rooms admitting above it go", false, "0", true, "30", false, "0", {"a"}},
        {"boxes typed but not ticked filter nothing", false, "10", false, "30", false, "0", {"a", "b", "c"}},
        {"bet of at least 500", false, "0", false, "255", false, "500", {"b", "c"}},
        {"bet of at most 1000", false, "0", false, "255", true, "1000", {"a", "b"}},
        {"all at once", true, "1", true, "40", true, "500", {"a"}},
    };
    Level(20);
    Money(10000);
    Maps(1);
    auto typeInto = [this](CBaseWindow* list, const char* box, const char* text) {
        ClickChild(list, box);
        for (int i = 0; i < 12; ++i) m_driver.Key(0x0E, plat::VK_BACK);
        m_driver.Type(text);
        m_driver.Frame();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list = Add<CCTFRoomListWindow>();
        list->Show();
        // Every room admits the player's level 20 and asks less than his money.
        auto room = [&](uint8_t number, const char* title, uint32_t key, uint32_t bet, uint8_t min,
                        uint8_t max) {
            auto record = std::make_unique<CCtfRoomMsg>();
            record->m_number = number;
            CopyRecordText(record->m_title, title);
            record->m_orderKey = key;
            record->m_state = 1;
            record->m_bet = bet;
            record->m_minLevel = min;
            record->m_maxLevel = max;
            Post(list, std::move(record));
        };
        room(1, "a", 3, 100, 5, 25);
        room(2, "b", 2, 800, 15, 40);
        room(3, "c", 1, 3000, 1, 99);
        ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
        ASSERT_TRUE(list->IsFilterOpen());
        if (c.minOn) ClickChild(list, "CTF_ROOMLIST_FILTER_LvLimitMin_BUTTON");
        if (c.maxOn) ClickChild(list, "CTF_ROOMLIST_FILTER_LvLimitMax_BUTTON");
        if (c.atMost) ClickChild(list, "CTF_ROOMLIST_FILTER_BET_UP_BUTTON");
        typeInto(list, "CTF_ROOMLIST_FILTER_LVMIN_EDITBOX", c.min);
        typeInto(list, "CTF_ROOMLIST_FILTER_LVMAX_EDITBOX", c.max);
        typeInto(list, "CTF_ROOMLIST_FILTER_BET_EDITBOX", c.bet);
        ClickChild(list, "CTF_ROOMLIST_FILTER_BUTTON");
        EXPECT_EQ(list->ShownTitles(), c.shown);
        list->Hide();
        m_driver.Frame();
    }
}

TEST(CtfRoomTitle, ThirtyBytesAreCut) {
    EXPECT_EQ(ShownCtfRoomTitle(std::string(29, 'a')), std::string(29, 'a'));
    EXPECT_EQ(ShownCtfRoomTitle(std::string(30, 'a')), std::string(26, 'a') + "...");
}

TEST_F(CtfRoomFixture, TheMapArrowsWrapAndAnEmptyTableStaysAtTheFirst) {
    Maps(3);
    auto* form = Add<CCTFNewRoomWindow>();
    form->ResetForm();
    ClickChild(form, "CTF_NEWROOM_LEFTARROW_BUTTON");
    EXPECT_EQ(form->GetMap(), 2);
    ClickChild(form, "CTF_NEWROOM_RIGHTARROW_BUTTON");
    EXPECT_EQ(form->GetMap(), 0);
    // An unlisted room of mode 1 is made with the password.
    m_driver.Click(0, 100 + 25, 60 + 70);
    m_driver.Frame();
    m_driver.Clock().Advance(1000);
    m_driver.Click(0, 100 + 85, 60 + 95);
    m_driver.Frame();
    form->Box(0)->SetText("Dusk");
    Sent();
    ClickChild(form, "CTF_NEWROOM_OK_BUTTON");
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{Bytes{81, kCtfLobby, 1} + Text("Dusk") + Text(CTF_UNLISTED_PASSWORD) +
                                  Bytes{16, 0, 255, 0, 0, 0, 0, 0, 1}}));
    Maps(0);
    auto* empty = Add<CCTFNewRoomWindow>();
    empty->StepMap(-1);
    EXPECT_EQ(empty->GetMap(), 0);
    empty->StepMap(1);
    EXPECT_EQ(empty->GetMap(), 0);
}

TEST_F(CtfRoomFixture, TeamsHoldEightAndAMoveToTheSameTeamDoesNothing) {
    auto* room = Add<CCTFWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Player(room, "Me", 1, 0);
    for (int i = 0; i < 8; ++i) Player(room, ("p" + std::to_string(i)).c_str(), 0, 1);
    EXPECT_EQ(room->Team(1).size(), 8u);
    EXPECT_EQ(room->Team(1).back().name, "p7") << "a ninth is ignored";
    Team(room, "p0", 1);
    EXPECT_EQ(Names(room->Team(1)).front(), "p0");
    Team(room, "p0", 0);
    EXPECT_EQ(Names(room->Team(0)), (std::vector<std::string>{"Me", "p0"}));
    EXPECT_EQ(room->Team(1).size(), 7u);
    // A move into a full team leaves the player where he was.
    Player(room, "p8", 0, 1);
    Team(room, "Me", 1);
    EXPECT_EQ(Names(room->Team(0)), (std::vector<std::string>{"Me", "p0"}));
    EXPECT_EQ(room->Team(1).size(), 8u);
    // The owner kicks others, never himself.
    EXPECT_FALSE(Child(room, "CTF_WAITROOM_KICK_BUTTON", 0)->IsDrawOn());
    EXPECT_TRUE(Child(room, "CTF_WAITROOM_KICK_BUTTON", 1)->IsInputOn());
    EXPECT_TRUE(Child(room, "CTF_WAITROOM_KICK_BUTTON", 8)->IsInputOn());
    Sent();
    ClickChild(room, "CTF_WAITROOM_KICK_BUTTON", 1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 3, 2} + Text("p0")}));
}

TEST_F(CtfRoomFixture, SixtyBytesOfChatMakeTwoLines) {
    auto* room = Add<CCTFWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    const plat::ScopedCodePage korean(949);
    // "ab : " and 55 bytes; a double-byte character straddles bytes 42 and 43.
    const std::string text = std::string(36, 'x') + "\xB0\xA1" + std::string(17, 'y');
    room->AddChatMessage("ab", text.c_str());
    ASSERT_EQ(room->ChatLines().size(), 2u);
    EXPECT_EQ(room->ChatLines()[0], "ab : " + std::string(36, 'x'));
    EXPECT_EQ(room->ChatLines()[1], "\xB0\xA1" + std::string(17, 'y'));
    for (int n = 0; n < 49; ++n) room->AddChatMessage("c", std::to_string(n).c_str());
    EXPECT_EQ(room->ChatLines().size(), 50u);
    EXPECT_EQ(room->ChatLines().front(), "\xB0\xA1" + std::string(17, 'y'));
}

// The server answers a join with the answer (to the list) and the room's
// members (to the waiting room) at once; whichever window reads its records
// first, the room keeps its players and the list's values for the room.
TEST_F(CtfRoomFixture, AJoinedRoomKeepsItsPlayersAndValuesWhicheverWindowReadsFirst) {
    for (const bool membersFirst : {true, false}) {
        SCOPED_TRACE(membersFirst ? "members first" : "answer first");
        auto* list = Add<CCTFRoomListWindow>();
        list->Show();
        CtfRoom(list, 6, "dusk", 5, 1, 500);
        list->TitleBox()->SetText("dusk");
        auto* room = Add<CCTFWaitRoomWindow>();
        room->Hide();
        auto members = [&] {
            Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
            Player(room, "Me", 0, 0);
            Player(room, "Rook", 1, 0);
        };
        if (membersFirst) members();
        Result(list, MSG_JOIN_ROOM_ANSWER, 1);
        if (!membersFirst) members();
        EXPECT_TRUE(room->IsVisibleInTree());
        EXPECT_EQ(Names(room->Team(0)), (std::vector<std::string>{"Me", "Rook"}));
        EXPECT_EQ(room->GetBet(), 500u);
        m_driver.Mgr().RemoveWindow(room);
        m_driver.Mgr().RemoveWindow(list);
    }
}

// The waiting room opens with the values of the room the player asked to
// join, whatever the list holds when the server says yes: another row picked
// meanwhile (its title in the box), or a fresh list without the room.
TEST_F(CtfRoomFixture, AnAcceptedJoinOpensTheRoomAskedFor) {
    for (const bool freshList : {false, true}) {
        SCOPED_TRACE(freshList ? "a fresh list" : "another row picked");
        auto* list = Add<CCTFRoomListWindow>();
        list->Show();
        CtfRoom(list, 6, "dusk", 5, 1, 500);
        CtfRoom(list, 7, "dawn", 4, 1, 900);
        m_driver.Click(0, 100 + 60, 60 + 66 + 5);  // the first row
        m_driver.Frame();
        ASSERT_STREQ(list->TitleBox()->GetCurrentText(), "dusk");
        Sent();
        ClickChild(list, "CTF_ROOMLIST_JOIN_BUTTON");
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 2, 6} + Text("")}));
        if (freshList) {
            Post(list, std::make_unique<CSignalMsg>(MSG_ROOM_LIST_RESET));
            CtfRoom(list, 7, "dawn", 4, 1, 900);
        } else {
            m_driver.Click(0, 100 + 60, 60 + 66 + 25 + 5);  // the second row
            m_driver.Frame();
            ASSERT_STREQ(list->TitleBox()->GetCurrentText(), "dawn");
        }
        Result(list, MSG_JOIN_ROOM_ANSWER, 1);
        auto* room = dynamic_cast<CCTFWaitRoomWindow*>(
            m_driver.Mgr().FindWindowByName(CTF_WAIT_ROOM_WINDOW_NAME, 0, true));
        ASSERT_NE(room, nullptr);
        EXPECT_TRUE(room->IsVisibleInTree());
        EXPECT_EQ(room->GetBet(), 500u);
        m_driver.Mgr().RemoveWindow(room);
        m_driver.Mgr().RemoveWindow(list);
    }
}

// Likewise a room made opens with what the form sent, not with what the
// player changed on the form while the server was answering.
TEST_F(CtfRoomFixture, AMadeRoomOpensWithWhatTheFormSent) {
    // The form with a frame of its size, made once as CREATE keeps it.
    class SizedForm : public CCTFNewRoomWindow {
    public:
        bool UpdateRect() override {
            m_rect = WindowRect{m_x, m_y, m_x + 370, m_y + 340};
            return true;
        }
    };
    Level(20);
    Money(100000);
    auto* form = Add<SizedForm>();
    form->Hide();
    auto* list = Add<CCTFRoomListWindow>();
    list->Show();
    ClickChild(list, "CTF_ROOMLIST_CREATE_BUTTON");
    ASSERT_TRUE(form->IsVisibleInTree());
    m_driver.Type("Mine");
    m_driver.Frame();
    form->Box(3)->SetText("300");
    Sent();
    ClickChild(form, "CTF_NEWROOM_OK_BUTTON");
    ASSERT_EQ(Sent().size(), 1u);
    // While the server answers, the player picks the other mode.
    m_driver.Click(0, form->GetX() + 88, form->GetY() + 94);
    m_driver.Frame();
    ASSERT_EQ(form->GetMode(), 1);
    Result(form, MSG_NEW_ROOM_ANSWER, 1);
    auto* room = dynamic_cast<CCTFWaitRoomWindow*>(
        m_driver.Mgr().FindWindowByName(CTF_WAIT_ROOM_WINDOW_NAME, 0, true));
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->IsVisibleInTree());
    EXPECT_EQ(room->GetBet(), 300u);
    EXPECT_EQ(room->GetMode(), 0);
}

TEST_F(CtfRoomFixture, ReturnTakesTheChatBoxAndSendsItsLineEvenAfterAnotherWindowCameForward) {
    auto* room = Add<CCTFWaitRoomWindow>();
    room->Hide();  // as the member list finds a new window
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    ASSERT_TRUE(room->ChatBox()->IsActiveFlag());
    room->ChatBox()->SetText("hello");
    m_driver.Mgr().RenumberZOrder();
    ASSERT_FALSE(room->IsActive());
    Sent();
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 3, 5} + Text("hello")}));
}

// QUIT pressed, and before the server's word that the player left, a line
// typed into the chat, READY and TEAMCHANGE: nothing more of the room's goes
// to a server that seats the player there no longer.
TEST_F(CtfRoomFixture, AfterTheLeaveTheRoomAsksNothingMore) {
    auto* room = Add<CCTFWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Player(room, "Ann", 1, 0);
    Player(room, "Me", 0, 1);
    Sent();
    for (const char* button :
         {"CTF_WAITROOM_QUIT_BUTTON", "CTF_WAITROOM_TEAMCHANGE_BUTTON", "CTF_WAITROOM_READY_BUTTON"})
        ClickChild(room, button);
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    ASSERT_TRUE(room->ChatBox()->IsActiveFlag());
    room->ChatBox()->SetText("bye");
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kCtfLobby, 3, 3}}));
    EXPECT_TRUE(room->IsVisibleInTree()) << "until the server's word";
}

TEST_F(CtfRoomFixture, ANewRoomStartsWithoutTheLastOnesOwnerAndReady) {
    auto* room = Add<CCTFWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Player(room, "Ann", 1, 0);
    Player(room, "Me", 0, 1);
    ClickChild(room, "CTF_WAITROOM_READY_BUTTON");
    EXPECT_TRUE(room->IsReadySent());
    EXPECT_FALSE(Child(room, "CTF_WAITROOM_TEAMCHANGE_BUTTON")->IsInputOn());
    room->Open(0, 0, 0, 0, 0);
    EXPECT_FALSE(room->IsReadySent());
    EXPECT_FALSE(room->IsOwner());
    EXPECT_TRUE(Child(room, "CTF_WAITROOM_TEAMCHANGE_BUTTON")->IsInputOn());
}

// READY turns the player's flag on the server, and READY again turns it
// off: once the server says he is not ready, TEAMCHANGE works again, also
// after a look at the chat view and back.
TEST_F(CtfRoomFixture, TeamChangeFollowsTheServersWordOnTheReadyFlag) {
    auto* room = Add<CCTFWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Player(room, "Ann", 1, 0);
    Player(room, "Me", 0, 1);
    auto ready = [&](uint8_t on) {
        auto record = std::make_unique<CWaitRoomMemberMsg>(MSG_WAIT_ROOM_MEMBER_FLAG);
        CopyRecordText(record->m_name, "Me");
        record->m_values[0] = on;
        Post(room, std::move(record));
    };
    CBaseWindow* teamChange = Child(room, "CTF_WAITROOM_TEAMCHANGE_BUTTON");
    struct ReadyCase {
        uint8_t ready;
        bool teamChange;
    };
    for (const ReadyCase step : {ReadyCase{1, false}, ReadyCase{0, true}}) {
        SCOPED_TRACE(int(step.ready));
        ClickChild(room, "CTF_WAITROOM_READY_BUTTON");
        ready(step.ready);
        EXPECT_EQ(teamChange->IsInputOn(), step.teamChange);
        ClickChild(room, "CTF_WAITROOM_LEFT_BUTTON");
        ASSERT_EQ(room->GetView(), 1);
        ClickChild(room, "CTF_WAITROOM_LEFT_BUTTON");
        ASSERT_EQ(room->GetView(), 0);
        EXPECT_EQ(teamChange->IsInputOn(), step.teamChange);
        EXPECT_TRUE(teamChange->IsDrawOn());
    }
}

// A start on its way keeps START off until the server answers it, through a
// look at the chat view and back and through a move to the other team.
TEST_F(CtfRoomFixture, StartWaitsForItsAnswerThroughTheViewsAndThePlayerList) {
    auto* room = Add<CCTFWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Player(room, "Me", 1, 0);
    Player(room, "Ann", 0, 1, 1);
    const Bytes start = Bytes{81, kCtfLobby, 3, 0};
    Sent();
    ClickChild(room, "CTF_WAITROOM_START_BUTTON");
    ASSERT_EQ(Sent(), (std::vector<Bytes>{start}));
    ExpectNothingSentThrough(
        room, "CTF_WAITROOM_START_BUTTON",
        {{"the chat view and back",
          [&] {
              ClickChild(room, "CTF_WAITROOM_LEFT_BUTTON");
              ASSERT_EQ(room->GetView(), 1);
              ClickChild(room, "CTF_WAITROOM_LEFT_BUTTON");
              ASSERT_EQ(room->GetView(), 0);
          }},
         {"the server moving the owner to the other team", [&] { Team(room, "Me", 1); }}});
    Result(room, MSG_WAIT_ROOM_ANSWER, 0);  // refused
    ClickChild(room, "CTF_WAITROOM_START_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{start}));
}

// The form closed while its room is asked for and opened again by CREATE
// keeps OK off until the answer; a map change lets the lobby go, and the
// form opened after it may ask again.
TEST_F(CtfRoomFixture, TheFormOpenedAgainWaitsForTheRoomAskedFor) {
    Level(20);
    auto* form = Add<CCTFNewRoomWindow>();
    form->Hide();
    auto* list = Add<CCTFRoomListWindow>();
    list->Show();
    ExpectOkWaitsForTheAnswer(
        list, form, {"CTF_ROOMLIST_CREATE_BUTTON", "CTF_NEWROOM_OK_BUTTON", 0, "CTF_NEWROOM_CLOSE_BUTTON", 0},
        [&] { form->Box(0)->SetText("Mine"); });
}

// A join ends with the list: accepted, or let go with the map while the
// server answered. The list the next visit opens joins again.
TEST_F(CtfRoomFixture, TheNextVisitJoinsAgainAfterAJoinEnded) {
    struct Ending {
        const char* what;
        std::function<void(CBaseWindow*)> end;
    };
    const Ending endings[] = {
        {"accepted", [&](CBaseWindow* list) { Result(list, MSG_JOIN_ROOM_ANSWER, 1); }},
        {"the map let go",
         [&](CBaseWindow*) {
             m_driver.Mgr().PostToAllWindows(lobby::LOBBY_MAP_RELEASED_EVENT);
             m_driver.Frame(2);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        auto* list = Add<CCTFRoomListWindow>();
        list->Show();
        list->SetPosition(100, 60);
        const auto join = [&](uint8_t number) {
            CtfRoom(list, number, "dusk", 5);
            m_driver.Click(0, 100 + 60, 60 + 66 + 5);  // the first row
            m_driver.Frame();
            Sent();
            ClickChild(list, "CTF_ROOMLIST_JOIN_BUTTON");
            return Sent();
        };
        ASSERT_EQ(join(6), (std::vector<Bytes>{Bytes{81, kCtfLobby, 2, 6} + Text("")}));
        ending.end(list);
        ASSERT_FALSE(list->IsVisibleInTree());
        // The server's next list shows the hidden window: it opens afresh.
        list->Show();
        list->SetPosition(100, 60);
        EXPECT_EQ(join(7), (std::vector<Bytes>{Bytes{81, kCtfLobby, 2, 7} + Text("")}));
        if (CBaseWindow* room = m_driver.Mgr().FindWindowByName(CTF_WAIT_ROOM_WINDOW_NAME, 0, true))
            m_driver.Mgr().RemoveWindow(room);
        m_driver.Mgr().RemoveWindow(list);
    }
}

}  // namespace
