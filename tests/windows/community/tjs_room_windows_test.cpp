// The TJS lobby's windows: the list's order, selection, join and refresh
// pause; the new-room form's level check, count and focus keys; the waiting
// room's owner layout, chat lines, player menu and leaving. Clicks and keys
// go through the input queue; the server's records reach the windows
// through their ports.
#include "windows/community/tjs_room_windows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/message.h"
#include "data/meta_cache.h"
#include "net/handlers/window_records.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "tests/support/meta_fixtures.h"
#include "tests/support/player_clicks.h"
#include "tests/windows/community/lobby_fixture.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"

namespace {

using clubtest::Bytes;
using clubtest::operator+;
using qmreq::Text;

using lobbytest::kLobby;
using TjsRoomFixture = lobbytest::LobbyFixture;

const Bytes kJoinHead = Bytes{81, kLobby, 2};

TEST_F(TjsRoomFixture, TheListKeepsKeysDescendingAndJoinsTheClickedRoom) {
    auto* list = Add<CTJSRoomListWindow>();
    list->Show();
    ASSERT_TRUE(list->IsVisibleInTree());
    TjsRoom(list, 1, "first five", 5);
    TjsRoom(list, 2, "nine", 9);
    TjsRoom(list, 3, "second five", 5);
    TjsRoom(list, 4, "one", 1);
    std::vector<std::string> titles;
    for (const auto& room : list->Rooms()) titles.push_back(room.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"nine", "first five", "second five", "one"}));
    EXPECT_FALSE(Child(list, "TJS_ROOMLIST_JOIN_BUTTON")->IsInputOn());
    // The third row: the second room of key 5.
    m_driver.Click(0, 100 + 200, 60 + 35 + 2 * 40 + 10);
    m_driver.Frame();
    EXPECT_EQ(list->GetSelectedRoom(), 3);
    Sent();
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kJoinHead + Bytes{3, 0}}));
    EXPECT_FALSE(Child(list, "TJS_ROOMLIST_CREATE_BUTTON")->IsInputOn());
    Result(list, MSG_JOIN_ROOM_ANSWER, 0);  // refused
    EXPECT_TRUE(list->IsVisibleInTree());
    EXPECT_TRUE(Child(list, "TJS_ROOMLIST_JOIN_BUTTON")->IsInputOn());
    EXPECT_TRUE(Child(list, "TJS_ROOMLIST_CREATE_BUTTON")->IsInputOn());
    Result(list, MSG_JOIN_ROOM_ANSWER, 1);
    EXPECT_FALSE(list->IsVisibleInTree());
    // A new list empties it and takes the selection away.
    Post(list, std::make_unique<CSignalMsg>(MSG_ROOM_LIST_RESET));
    EXPECT_TRUE(list->Rooms().empty());
    EXPECT_EQ(list->GetSelectedRoom(), -1);
}

// Rooms past the tenth row are reached with the wheel over the list, and the
// row clicked after scrolling joins the room drawn there, by its number.
// A window with a frame of the size given, for the wheel over it.
template <class W, int32_t Width, int32_t Height>
class Sized : public W {
public:
    bool UpdateRect() override {
        this->m_rect = WindowRect{this->m_x, this->m_y, this->m_x + Width, this->m_y + Height};
        return true;
    }
};

TEST_F(TjsRoomFixture, AScrolledListJoinsTheRoomDrawnOnTheRow) {
    auto* list = Add<Sized<CTJSRoomListWindow, 640, 480>>();
    list->Show();
    for (uint8_t n = 1; n <= 13; ++n) TjsRoom(list, uint8_t(100 + n), "room", 100u - n);
    auto* bar = dynamic_cast<CScrollBar*>(Child(list, "TJS_ROOMLIST_SCROLLBAR"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMaximum(), 3);
    qmtest::PlayerWheel(m_driver, 100 + 200, 60 + 200, -2);
    ASSERT_EQ(int(bar->GetScrollPos()), 2);
    m_driver.Click(0, 100 + 200, 60 + 35 + 9 * 40 + 10);  // the last row shown: the twelfth room
    m_driver.Frame();
    EXPECT_EQ(list->GetSelectedRoom(), 112);
    // The choice is the room, not the row: scrolling back keeps it.
    m_driver.Wheel(100 + 200, 60 + 200, 2);
    m_driver.Frame();
    Sent();
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kJoinHead + Bytes{112, 0}}));
}

// Members past the sixth row are reached with the wheel over the list, and a
// click picks the member drawn on the row.
TEST_F(TjsRoomFixture, AScrolledMemberListPicksTheMemberDrawnOnTheRow) {
    auto* room = Add<Sized<CTJSWaitRoomWindow, 240, 380>>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    for (int i = 0; i < 9; ++i) Member(room, ("p" + std::to_string(i)).c_str(), 0);
    auto* bar = dynamic_cast<CScrollBar*>(Child(room, "TJS_WAITROOM_PLAYERLIST_SCROLLBAR"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMaximum(), 3);
    qmtest::PlayerWheel(m_driver, 100 + 60, 60 + 100, -3);
    ASSERT_EQ(int(bar->GetScrollPos()), 3);
    m_driver.Click(0, 100 + 60, 60 + 35 + 10);
    m_driver.Frame();
    EXPECT_EQ(room->MenuTarget(), "p3");
}

// A fresh list that comes while a join is on its way takes the choice away:
// the refusal after it leaves JOIN off, and CREATE never stays locked.
TEST_F(TjsRoomFixture, ARefusalAfterAFreshListLeavesCreateFree) {
    auto* list = Add<CTJSRoomListWindow>();
    list->Show();
    TjsRoom(list, 1, "one", 5);
    m_driver.Click(0, 100 + 200, 60 + 35 + 10);
    m_driver.Frame();
    ASSERT_EQ(list->GetSelectedRoom(), 1);
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    ClickChild(list, "TJS_ROOMLIST_REFRESH_BUTTON");
    Sent();
    Post(list, std::make_unique<CSignalMsg>(MSG_ROOM_LIST_RESET));
    TjsRoom(list, 1, "one", 5);
    Result(list, MSG_JOIN_ROOM_ANSWER, 0);  // refused
    EXPECT_FALSE(Child(list, "TJS_ROOMLIST_JOIN_BUTTON")->IsInputOn());
    EXPECT_TRUE(Child(list, "TJS_ROOMLIST_CREATE_BUTTON")->IsInputOn());
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Child(list, "TJS_ROOMLIST_CREATE_BUTTON")->IsInputOn());
    // The room picked again joins.
    m_driver.Click(0, 100 + 200, 60 + 35 + 10);
    m_driver.Frame();
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kJoinHead + Bytes{1, 0}}));
}

// A record of another type than its id carries is let go unread, and reported.
TEST_F(TjsRoomFixture, ARecordOfAnotherTypeIsReportedUnread) {
    auto* list = Add<CTJSRoomListWindow>();
    list->Show();
    auto* room = Add<CTJSWaitRoomWindow>();
    ScopedUnreadRecordsExpected expected;
    const size_t before = UnreadRecordReports().size();
    auto notARoom = std::make_unique<CWindowResultMsg>(MSG_TJS_ROOM);
    Post(list, std::move(notARoom));
    EXPECT_TRUE(list->Rooms().empty());
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_CHAT));
    EXPECT_TRUE(room->ChatLines().empty());
    EXPECT_EQ(std::vector<std::string>(UnreadRecordReports().begin() + std::ptrdiff_t(before),
                                       UnreadRecordReports().end()),
              (std::vector<std::string>{"TJS_ROOMLIST " + std::to_string(MSG_TJS_ROOM),
                                        "TJS_WAITROOM " + std::to_string(MSG_WAIT_ROOM_CHAT)}));
}

TEST_F(TjsRoomFixture, RefreshPausesThreeSeconds) {
    auto* list = Add<CTJSRoomListWindow>();
    list->Show();
    m_driver.Frame();
    Sent();
    ClickChild(list, "TJS_ROOMLIST_REFRESH_BUTTON");
    m_driver.Clock().Advance(2000);
    ClickChild(list, "TJS_ROOMLIST_REFRESH_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kLobby, 0}}));
    m_driver.Clock().Advance(1500);
    m_driver.Frame();
    ClickChild(list, "TJS_ROOMLIST_REFRESH_BUTTON");
    EXPECT_EQ(Sent().size(), 1u);
}

TEST(TjsRoomTitle, NinetyThreeBytesAreCut) {
    EXPECT_EQ(ShownTjsRoomTitle(std::string(92, 'a')), std::string(92, 'a'));
    EXPECT_EQ(ShownTjsRoomTitle(std::string(93, 'a')), std::string(89, 'a') + "...");
}

TEST_F(TjsRoomFixture, MapNamesStopAtAHundredAndCutLongNames) {
    MapNames(120, 120);
    EXPECT_EQ(CTJSMapNames::Count(), 100);
    EXPECT_EQ(std::string(CTJSMapNames::Name(0)), std::string(99, 'a'));
    EXPECT_STREQ(CTJSMapNames::Name(100), "");  // past the table: an empty name
    EXPECT_STREQ(CTJSMapNames::Name(-1), "");
}

TEST_F(TjsRoomFixture, TheFormChecksTheLevelAndSendsTheRoom) {
    MapNames(3);
    auto* form = Add<CTJSNewRoomWindow>();
    form->Open();
    CEditBox* min = form->Box(1);
    CEditBox* max = form->Box(2);
    min->SetText("30");
    max->SetText("30");
    ClickChild(form, "TJS_NEWROOM_RADIO_BUTTON", 1);  // mode 1
    EXPECT_EQ(form->GetMode(), 1);
    m_driver.Click(0, 100 + 120, 60 + 128 + 19 * 2 + 5);  // the third map
    m_driver.Frame();
    EXPECT_EQ(form->GetSelectedMap(), 2);
    form->Box(0)->SetText("Duel");
    Level(30);
    Sent();
    ClickChild(form, "TJS_NEWROOM_CLOSE_BUTTON", 1);  // OK
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{Bytes{81, kLobby, 1} + Text("Duel") + Text("") + Bytes{2, 30, 30, 1, 2}}));
    Result(form, MSG_NEW_ROOM_ANSWER, 0);
    EXPECT_TRUE(form->IsVisibleInTree());
    min->SetText("31");
    max->SetText("40");
    ClickChild(form, "TJS_NEWROOM_CLOSE_BUTTON", 1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_NE(m_driver.Mgr().FindWindowByName("MESSAGE_BOX"), nullptr);
}

TEST_F(TjsRoomFixture, TheCountStaysWithinTwoAndSixteen) {
    auto* form = Add<CTJSNewRoomWindow>();
    form->Open();
    CEditBox* count = form->Box(3);
    ClickChild(form, "TJS_NEWROOM_ARROW_BUTTON", 1);
    EXPECT_STREQ(count->GetCurrentText(), "2");
    count->SetText("16");
    ClickChild(form, "TJS_NEWROOM_ARROW_BUTTON", 0);
    EXPECT_STREQ(count->GetCurrentText(), "16");
    ClickChild(form, "TJS_NEWROOM_ARROW_BUTTON", 1);
    EXPECT_STREQ(count->GetCurrentText(), "15");
}

TEST_F(TjsRoomFixture, TabWrapsAmongTheFourBoxes) {
    auto* form = Add<CTJSNewRoomWindow>();
    form->Open();
    ASSERT_TRUE(form->Box(0)->IsActiveFlag());
    m_keys.SetKeyDown(plat::VK_SHIFT, true);
    m_driver.Key(0x0F, plat::VK_TAB);
    m_driver.Frame();
    m_keys.SetKeyDown(plat::VK_SHIFT, false);
    EXPECT_TRUE(form->Box(3)->IsActiveFlag());
    EXPECT_FALSE(form->Box(0)->IsActiveFlag());
    m_driver.Key(0x0F, plat::VK_TAB);
    m_driver.Frame();
    EXPECT_TRUE(form->Box(0)->IsActiveFlag());
}

// The waiting room with a frame of its own size (the small one while
// minimised), which the test's art lacks.
class SizedTjsRoom : public CTJSWaitRoomWindow {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 200, m_y + (IsMinimized() ? 30 : 300)};
        return true;
    }
};

// Minimised, only a double click on the small frame restores the room; one
// beside it is left to the other windows and the field.
TEST_F(TjsRoomFixture, OnlyADoubleClickOnTheSmallFrameRestoresTheRoom) {
    auto* room = Add<SizedTjsRoom>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    room->Minimize();
    ASSERT_TRUE(room->IsMinimized());
    const int32_t x = room->GetX() + 40, y = room->GetY();
    m_driver.DoubleClick(0, x, y + 60);
    m_driver.Frame();
    EXPECT_TRUE(room->IsMinimized());
    m_driver.DoubleClick(0, x, y + 10);
    m_driver.Frame();
    EXPECT_FALSE(room->IsMinimized());
}

TEST_F(TjsRoomFixture, OwnerModeMovesTheLowerControlsAndBack) {
    auto* room = Add<CTJSWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    CBaseWindow* quit = Child(room, "TJS_WAITROOM_QUIT_BUTTON");
    auto top = [&] {
        quit->UpdateRect();
        return quit->GetRect().top;
    };
    const int32_t memberY = top();
    Member(room, "Me", 1);
    EXPECT_TRUE(room->IsOwner());
    EXPECT_EQ(top(), memberY + 37);
    EXPECT_TRUE(Child(room, "TJS_WAITROOM_START_BUTTON")->IsInputOn());
    EXPECT_FALSE(Child(room, "TJS_WAITROOM_READY_BUTTON")->IsDrawOn());
    EXPECT_TRUE(room->OwnerBox()->IsDrawOn());
    Member(room, "Me", 0);
    EXPECT_FALSE(room->IsOwner());
    EXPECT_EQ(top(), memberY);
    EXPECT_TRUE(Child(room, "TJS_WAITROOM_READY_BUTTON")->IsInputOn());
    EXPECT_FALSE(room->OwnerBox()->IsDrawOn());
}

TEST_F(TjsRoomFixture, ChatKeepsFiftyLinesCutBetweenCharacters) {
    auto* room = Add<CTJSWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    const plat::ScopedCodePage korean(949);
    // "ab : " and 64 bytes: a double-byte character straddles bytes 31 and 32.
    std::string text = std::string(25, 'x') + "\xB0\xA1" + std::string(37, 'y');
    Chat(room, "ab", text);
    ASSERT_EQ(room->ChatLines().size(), 3u);
    EXPECT_EQ(room->ChatLines()[0], "ab : " + std::string(25, 'x'));
    EXPECT_EQ(room->ChatLines()[1].substr(0, 2), "\xB0\xA1");
    for (const std::string& line : room->ChatLines()) EXPECT_LE(line.size(), 31u);
    for (int n = 0; n < 47; ++n) Chat(room, "c", std::to_string(n));
    EXPECT_EQ(room->ChatLines().size(), 50u);
    EXPECT_EQ(room->ChatLines().front(), "ab : " + std::string(25, 'x'));
    Chat(room, "c", "last");
    EXPECT_EQ(room->ChatLines().size(), 50u);
    EXPECT_EQ(room->ChatLines().front().substr(0, 2), "\xB0\xA1");
    EXPECT_EQ(room->ChatLines().back(), "c : last");
    EXPECT_EQ(room->ChatScrollPos(), 44);
    // 255 + 3 + 255 bytes: the line is cut at 511, seventeen pieces.
    Chat(room, std::string(255, 'n').c_str(), std::string(255, 'z'));
    EXPECT_EQ(room->ChatLines().back(), std::string(511 % 31, 'z'));
}

// A window that goes in the frame the room opens (a notice whose time is up,
// removed a frame after it closed) leaves the room its active mark: the first
// Return opens the room's chat line and is not left to the field's chat.
TEST_F(TjsRoomFixture, AWindowGoingAsTheRoomOpensLeavesItTheFirstReturn) {
    auto* room = Add<CTJSWaitRoomWindow>();
    auto* list = Add<CTJSRoomListWindow>();
    list->Show();
    list->SetActive(true, false);
    ASSERT_TRUE(m_driver.Mgr().CloseWindow(list));
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    EXPECT_EQ(m_driver.Mgr().FindWindowByName(TJS_ROOM_LIST_WINDOW_NAME), nullptr) << "gone in that frame";
    EXPECT_TRUE(room->IsActive());
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_TRUE(room->ChatBox()->IsActiveFlag());
    EXPECT_EQ(m_driver.Input().GetEventCount(), 0) << "the key was the room's";
}

TEST_F(TjsRoomFixture, ReturnSendsTheChatAndTheMenuNeverOpensOnTheOwnRow) {
    auto* room = Add<CTJSWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Member(room, "Ann", 1);
    Member(room, "Me", 0);
    Sent();
    m_driver.Key(0x1C, plat::VK_RETURN);  // to the chat box
    m_driver.Frame();
    ASSERT_TRUE(room->ChatBox()->IsActiveFlag());
    room->ChatBox()->SetText("hello");
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kLobby, 3, 5} + Text("hello")}));
    // Another window came forward while the line was typed: the box that has
    // the keyboard still sends it.
    room->ChatBox()->SetText("again");
    m_driver.Mgr().RenumberZOrder();
    ASSERT_FALSE(room->IsActive());
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kLobby, 3, 5} + Text("again")}));
    // Rows of 31 pixels from 35: Ann, then Me.
    const int32_t rowY = 60 + 35 + 10;
    m_driver.Click(1, 100 + 60, rowY + 31);  // own row, right button
    m_driver.Frame();
    EXPECT_FALSE(room->IsMenuShown());
    EXPECT_TRUE(room->MenuTarget().empty());
    m_driver.Click(0, 100 + 60, rowY);  // Ann, left: only shaded
    m_driver.Frame();
    EXPECT_EQ(room->MenuTarget(), "Ann");
    EXPECT_FALSE(room->IsMenuShown());
    m_driver.Click(1, 100 + 60, rowY);
    m_driver.Frame();
    EXPECT_TRUE(room->IsMenuShown());
    // Not the owner: the lower half sends nothing.
    m_driver.Click(0, 100 + 70, rowY + 25);
    m_driver.Frame();
    EXPECT_FALSE(room->IsMenuShown());
    EXPECT_TRUE(Sent().empty());
}

// A click anywhere on a member's drawn row, its top as its name, shades
// that member and not the one above.
TEST_F(TjsRoomFixture, AClickOnAMembersRowPicksThatMember) {
    auto* room = Add<CTJSWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    for (int i = 0; i < 6; ++i) Member(room, ("p" + std::to_string(i)).c_str(), 0);
    for (int k = 0; k < 6; ++k)
        for (int32_t dy : {1, 23}) {
            const int32_t y = 60 + 35 + 31 * k + dy;
            m_driver.MoveTo(100 + 60, y);
            m_driver.Frame();
            m_driver.Click(0, 100 + 60, y);
            m_driver.Frame();
            EXPECT_EQ(room->MenuTarget(), "p" + std::to_string(k)) << "row " << k << " + " << dy;
        }
}

// A room holds sixteen players: member lists bringing twenty new names keep
// the first sixteen; those listed still change.
TEST_F(TjsRoomFixture, TheRoomKeepsSixteenMembers) {
    auto* room = Add<CTJSWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    for (int i = 0; i < 20; ++i) Member(room, ("p" + std::to_string(i)).c_str(), 0);
    ASSERT_EQ(room->Members().size(), 16u);
    EXPECT_EQ(room->Members().back().name, "p15");
    Member(room, "p3", 0, 1);
    EXPECT_EQ(room->Members()[3].ready, 1);
}

TEST_F(TjsRoomFixture, LeavingAndTheOwnRemovalClose) {
    auto* room = Add<CTJSWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Member(room, "Ann", 1);
    Member(room, "Me", 0);
    auto removed = [&](const char* name) {
        auto record = std::make_unique<CWindowNameMsg>(MSG_WAIT_ROOM_REMOVE);
        CopyRecordText(record->m_name, name);
        Post(room, std::move(record));
    };
    removed("Nobody");
    EXPECT_EQ(room->Members().size(), 2u);
    removed("Me");
    EXPECT_FALSE(room->IsVisibleInTree());
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    EXPECT_TRUE(room->IsVisibleInTree());
    EXPECT_TRUE(room->Members().empty());
    Sent();
    ClickChild(room, "TJS_WAITROOM_QUIT_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kLobby, 3, 3}}));
    EXPECT_FALSE(room->IsVisibleInTree());
}

// The game's Escape, after a click on the field took the room's focus, puts
// the room away as QUIT does: the server hears the leave. Hidden alone, the
// player sat on in the room, every talk refused, with no window to leave by.
TEST_F(TjsRoomFixture, TheGamesEscapeLeavesTheRoomAsQuitDoes) {
    auto* room = Add<CTJSWaitRoomWindow>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Member(room, "Ann", 1);
    Member(room, "Me", 0);
    qmtest::PlayerClick(m_driver, 0, 790, 590);  // the field
    Sent();
    ASSERT_TRUE(m_driver.Mgr().HideTopWindow());
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{81, kLobby, 3, 3}}));
    EXPECT_FALSE(room->IsVisibleInTree());
}

// A request on its way keeps its button off until the server answers it:
// START through a fresh member list and a restore from the small frame,
// JOIN through a row picked meanwhile, the form's OK when the form is
// closed and opened again. The answer gives the button back.
TEST_F(TjsRoomFixture, StartWaitsForItsAnswerThroughMemberListsAndARestore) {
    // The owner's room, as tall as its lower controls stand.
    class OwnersRoom : public CTJSWaitRoomWindow {
    public:
        bool UpdateRect() override {
            m_rect = WindowRect{m_x, m_y, m_x + 240, m_y + (IsMinimized() ? 30 : 420)};
            return true;
        }
    };
    auto* room = Add<OwnersRoom>();
    Post(room, std::make_unique<CSignalMsg>(MSG_WAIT_ROOM_ENTER));
    Member(room, "Me", 1);
    Member(room, "Ann", 0, 1);
    const Bytes start = Bytes{81, kLobby, 3, 0} + Text("");
    Sent();
    ClickChild(room, "TJS_WAITROOM_START_BUTTON");
    ASSERT_EQ(Sent(), (std::vector<Bytes>{start}));
    ExpectNothingSentThrough(room, "TJS_WAITROOM_START_BUTTON",
                             {{"the server's member list again", [&] { Member(room, "Me", 1); }},
                              {"minimised and restored", [&] {
                                   ClickChild(room, "TJS_WAITROOM_MINIMIZE_BUTTON");
                                   ASSERT_TRUE(room->IsMinimized());
                                   m_driver.DoubleClick(0, room->GetX() + 40, room->GetY() + 10);
                                   m_driver.Frame();
                                   ASSERT_FALSE(room->IsMinimized());
                               }}});
    Result(room, MSG_WAIT_ROOM_ANSWER, 0);  // refused
    ClickChild(room, "TJS_WAITROOM_START_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{start}));
}

TEST_F(TjsRoomFixture, JoinWaitsForItsAnswerWhateverRowIsPicked) {
    auto* list = Add<CTJSRoomListWindow>();
    list->Show();
    TjsRoom(list, 1, "one", 9);
    TjsRoom(list, 2, "two", 5);
    m_driver.Click(0, 100 + 200, 60 + 35 + 10);
    m_driver.Frame();
    Sent();
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    ASSERT_EQ(Sent(), (std::vector<Bytes>{kJoinHead + Bytes{1, 0}}));
    m_driver.Click(0, 100 + 200, 60 + 35 + 40 + 10);  // the second room
    m_driver.Frame();
    ASSERT_EQ(list->GetSelectedRoom(), 2);
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    EXPECT_TRUE(Sent().empty());
    Result(list, MSG_JOIN_ROOM_ANSWER, 0);  // refused
    ClickChild(list, "TJS_ROOMLIST_JOIN_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{kJoinHead + Bytes{2, 0}}));
}

TEST_F(TjsRoomFixture, TheFormOpenedAgainWaitsForTheRoomAskedFor) {
    MapNames(2);
    Level(30);
    auto* form = Add<CTJSNewRoomWindow>();
    form->Hide();
    auto* list = Add<CTJSRoomListWindow>();
    list->Show();
    // The form's OK and its cross share one name.
    ExpectOkWaitsForTheAnswer(
        list, form,
        {"TJS_ROOMLIST_CREATE_BUTTON", "TJS_NEWROOM_CLOSE_BUTTON", 1, "TJS_NEWROOM_CLOSE_BUTTON", 0},
        [&] { form->Box(0)->SetText("Duel"); });
}

}  // namespace
