// The fight club's windows: the manager's requests and the club request's
// lock, the waiting windows' leave confirmation, minimizing and club list,
// the start notice's count and skill hold, and the member picker's limit,
// filters and orders. Clicks go through the input
// queue; the server's records reach the windows through their ports.
#include "windows/community/fight_club_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/message.h"
#include "net/handlers/char_records.h"
#include "net/handlers/window_records.h"
#include "tests/support/player_clicks.h"
#include "tests/windows/community/club_fixture.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "windows/community/fight_club_config.h"
#include "windows/community/fortress_board_win.h"
#include "windows/community/tjs_room_windows.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"
#include "world/map/map_windows.h"

namespace {

using clubtest::Bytes;
using clubtest::Entry;
using clubtest::operator+;

constexpr uint32_t kNpc = 0x01020304;

Bytes Npc(uint32_t id) {
    return Bytes{uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
}

// A waiting window with a frame of its own size, for the clicks on it.
class SizedWaitWin : public CFightClubWaitWin {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 150, m_y + (IsMinimized() ? 30 : 160)};
        return true;
    }
};

class FightClubFixture : public clubtest::ClubFixture {
protected:
    template <class W>
    W* Add() {
        auto* window = m_driver.Add(new W);
        window->SetPosition(200, 150);
        window->Show();
        return window;
    }
    void Post(CBaseWindow* window, std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        ASSERT_TRUE(PostMessageTo(0, window, 0, id, std::move(record), nullptr));
        m_driver.Frame();
    }
    void Wait(CBaseWindow* window, uint8_t mode, uint32_t p, uint32_t q, uint32_t npc = kNpc) {
        auto values = std::make_unique<CWindowValuesMsg>(MSG_FIGHT_WAIT_VALUES);
        values->m_values[0] = npc;
        values->m_a = mode;
        values->m_values[1] = p;
        values->m_values[2] = q;
        Post(window, std::move(values));
    }
    void ClickChild(CBaseWindow* window, const char* name) {
        CBaseWindow* control = nullptr;
        for (CBaseWindow* child : *window->Children())
            if (std::strcmp(child->GetName(), name) == 0) control = child;
        ASSERT_NE(control, nullptr) << name;
        auto* button = dynamic_cast<CButton*>(control);
        if (button && !button->GetImage()) button->SetImage(14, 14, "");
        control->UpdateRect();
        const WindowRect r = control->GetRect();
        m_driver.Click(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_driver.Frame();
    }
    static CScrollBar* Bar(CBaseWindow* window, const char* name) {
        for (CBaseWindow* child : *window->Children())
            if (std::strcmp(child->GetName(), name) == 0) return dynamic_cast<CScrollBar*>(child);
        return nullptr;
    }
    // Answers the open confirmation box of this id.
    void Answer(uint32_t boxId, bool ok) {
        auto* box = dynamic_cast<CMessageBox*>(m_driver.Mgr().FindWindowByName("MESSAGE_BOX", boxId));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->IsVisibleInTree());
        CButton* button = ok ? box->GetOkButton() : box->GetCancelButton();
        button->SetImage(40, 14, "");
        button->UpdateRect();
        const WindowRect r = button->GetRect();
        m_driver.Click(0, r.left + 5, r.top + 5);
        m_driver.Frame(2);
        m_driver.Mgr().RemoveWindow(box);  // answered boxes stay hidden; the next one is new
    }
};

TEST_F(FightClubFixture, SingleWaitLeavesOnceAndThenOnlyHides) {
    auto* wait = Add<CFightClubWaitWin>();
    Wait(wait, 0, 3, 5);
    EXPECT_EQ(wait->GetP(), 3u);
    EXPECT_EQ(wait->GetQ(), 5u);
    Sent();
    ClickChild(wait, "FightClub_WaitWin_CLOSE_BUTTON");
    EXPECT_TRUE(Sent().empty());  // asked first
    Answer(FIGHT_WAIT_BOX, false);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(wait->IsVisibleInTree());
    ClickChild(wait, "FightClub_WaitWin_CLOSE_BUTTON");
    Answer(FIGHT_WAIT_BOX, true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5} + Npc(kNpc) + Bytes{9, 3, 0}}));
    EXPECT_FALSE(wait->IsVisibleInTree());
    EXPECT_EQ(wait->GetNpcId(), 0u);
    // The NPC id is gone: leaving again sends nothing but still hides.
    wait->Show();
    ClickChild(wait, "FightClub_WaitWin_CLOSE_BUTTON");
    Answer(FIGHT_WAIT_BOX, true);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(wait->IsVisibleInTree());
}

// The game's Escape on a waiting window asks the leave question as CLOSE
// does (hidden alone, the player stayed in the queue the server keeps);
// a second Escape answers it no, and a third passes the window by (the
// system window's turn) rather than ask again; after a press the next
// Escape asks again, and its yes leaves.
TEST_F(FightClubFixture, TheGamesEscapeAsksToLeaveAsCloseDoes) {
    for (const bool club : {false, true}) {
        SCOPED_TRACE(club ? "club" : "single");
        CBaseWindow* wait = club ? static_cast<CBaseWindow*>(Add<CFightClubCVCWaitWin>())
                                 : static_cast<CBaseWindow*>(Add<CFightClubWaitWin>());
        const uint32_t boxId = club ? FIGHT_CVC_WAIT_BOX : FIGHT_WAIT_BOX;
        Wait(wait, club ? 1 : 0, 3, 5);
        wait->Show();
        Sent();
        ASSERT_TRUE(m_driver.Mgr().HideTopWindow());
        m_driver.Frame();
        EXPECT_TRUE(Sent().empty());  // asked first
        EXPECT_TRUE(wait->IsVisibleInTree());
        ASSERT_TRUE(m_driver.Mgr().HideTopWindow());  // the question's turn: no
        m_driver.Frame(2);
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(wait->IsVisibleInTree());
        EXPECT_FALSE(m_driver.Mgr().HideTopWindow()) << "passed by: the system window's turn";
        m_driver.Frame();
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(wait->IsVisibleInTree());
        qmtest::PlayerClick(m_driver, 0, 700, 560);  // the field
        m_driver.Frame();
        ASSERT_TRUE(m_driver.Mgr().HideTopWindow());
        m_driver.Frame();
        CMessageBox* asked = nullptr;
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* b = dynamic_cast<CMessageBox*>(w); b && b->IsVisibleInTree() && b->GetKindId() == boxId)
                asked = b;
        ASSERT_NE(asked, nullptr) << "Escape asks again";
        qmtest::PlayerClickButton(m_driver, asked->GetOkButton());
        m_driver.Frame(2);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5} + Npc(kNpc) + Bytes{9, 3, uint8_t(club ? 1 : 0)}}));
        EXPECT_FALSE(wait->IsVisibleInTree());
        m_driver.Mgr().RemoveWindow(wait);
        m_driver.Frame();
    }
}

// A leave question still open when the server ends the wait (or the map
// changes) goes with the window: answered later it would send a leave for a
// queue the player is no longer in. While it is open it holds the window:
// neither a second press of CLOSE nor the minimize button acts under it.
TEST_F(FightClubFixture, TheLeaveQuestionGoesWhenTheWaitEnds) {
    struct Case {
        bool club, mapChange;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.club ? "club" : "single") + (c.mapChange ? ", map change" : ", closed"));
        CBaseWindow* wait = c.club ? static_cast<CBaseWindow*>(Add<CFightClubCVCWaitWin>())
                                   : static_cast<CBaseWindow*>(Add<CFightClubWaitWin>());
        const uint32_t boxId = c.club ? FIGHT_CVC_WAIT_BOX : FIGHT_WAIT_BOX;
        Wait(wait, c.club ? 1 : 0, 3, 5);
        const char* close = c.club ? "FightClubCVCWaitWin_CLOSE_BUTTON" : "FightClub_WaitWin_CLOSE_BUTTON";
        ClickChild(wait, close);
        CWeakRef box(m_driver.Mgr().FindWindowByName("MESSAGE_BOX", boxId));
        ASSERT_TRUE(box.Get());
        ASSERT_TRUE(box.GetAs<CBaseWindow>()->IsVisibleInTree());
        ClickChild(wait, close);
        ClickChild(wait,
                   c.club ? "FightClubCVCWaitWin_MINIMIZE_BUTTON" : "FightClub_WaitWin_MINIMIZE_BUTTON");
        std::vector<CBaseWindow*> asked;
        m_driver.Mgr().FindAllWindowsByName("MESSAGE_BOX", &asked);
        EXPECT_EQ(
            std::count_if(asked.begin(), asked.end(),
                          [&](CBaseWindow* w) { return w->IsVisibleInTree() && w->GetKindId() == boxId; }),
            1);
        EXPECT_FALSE(static_cast<CFightClubWaitWin*>(wait)->IsMinimized());
        if (c.mapChange) {
            mapwin::PostToEveryWindow(mapwin::kMapReleasedEvent);
        } else {
            wait->Hide();  // the server's end of the wait, as its handler hides the fight club's windows
        }
        m_driver.Frame(2);
        EXPECT_FALSE(wait->IsVisibleInTree());
        auto* left = box.GetAs<CBaseWindow>();
        EXPECT_FALSE(left && left->IsVisibleInTree());
        EXPECT_TRUE(SentByALateOk(box).empty());
        m_driver.Mgr().RemoveWindow(wait);
        m_driver.Mgr().CloseMessageBoxes();
    }
}

TEST_F(FightClubFixture, MinimizeHidesTheButtonsAndADoubleClickRestores) {
    auto* wait = Add<SizedWaitWin>();
    ClickChild(wait, "FightClub_WaitWin_MINIMIZE_BUTTON");
    ASSERT_TRUE(wait->IsMinimized());
    for (CBaseWindow* child : *wait->Children()) EXPECT_FALSE(child->IsInputOn()) << child->GetName();
    // Below the small frame the double click is not the window's.
    m_driver.DoubleClick(0, 200 + 40, 150 + 40);
    m_driver.Frame();
    EXPECT_TRUE(wait->IsMinimized());
    m_driver.DoubleClick(0, 200 + 40, 150 + 10);
    m_driver.Frame();
    EXPECT_FALSE(wait->IsMinimized());
    for (CBaseWindow* child : *wait->Children()) EXPECT_TRUE(child->IsInputOn()) << child->GetName();
    // Shown again after hiding, a minimized window comes back whole.
    wait->SetMinimized(true);
    wait->Hide();
    wait->Show();
    EXPECT_FALSE(wait->IsMinimized());
}

TEST_F(FightClubFixture, ClubWaitListsEachMemberOnceAndEmptiesOnLeaving) {
    auto* wait = Add<CFightClubCVCWaitWin>();
    Wait(wait, 1, 2, 9);
    auto entry = [&](const char* name, uint32_t flags, uint16_t level) {
        auto record = std::make_unique<CCvcEntryMsg>();
        std::strcpy(record->m_name, name);
        record->m_flags = flags;
        record->m_value = level;
        Post(wait, std::move(record));
    };
    entry("ann", 0x400, 10);
    entry("bo", 0x401, 12);
    entry("ann", 0x400, 99);  // listed already: kept as it was
    entry("cy", 0x1, 5);      // not waiting, not listed: nothing
    ASSERT_EQ(wait->Entries().size(), 2u);
    EXPECT_EQ(wait->Entries()[0].name, "ann");
    EXPECT_EQ(wait->Entries()[0].level, 10);
    entry("bo", 0, 12);
    ASSERT_EQ(wait->Entries().size(), 1u);
    // The list holds as many as a club's member list: a hundred.
    for (int i = 0; i < 120; ++i) entry(("m" + std::to_string(i)).c_str(), 0x400, 1);
    EXPECT_EQ(wait->Entries().size(), 100u);
    for (int i = 0; i < 120; ++i) entry(("m" + std::to_string(i)).c_str(), 0, 1);
    ASSERT_EQ(wait->Entries().size(), 1u);
    Sent();
    ClickChild(wait, "FightClubCVCWaitWin_CLOSE_BUTTON");
    Answer(FIGHT_CVC_WAIT_BOX, true);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5} + Npc(kNpc) + Bytes{9, 3, 1}}));
    EXPECT_TRUE(wait->Entries().empty());
    EXPECT_FALSE(wait->IsVisibleInTree());
}

// The club's waiting list past its four rows scrolls with the wheel over it;
// four or fewer leave nothing to scroll.
TEST_F(FightClubFixture, ClubWaitListScrollsPastItsFourRows) {
    class SizedCvcWait : public CFightClubCVCWaitWin {
    public:
        bool UpdateRect() override {
            m_rect = WindowRect{m_x, m_y, m_x + 170, m_y + 230};
            return true;
        }
    };
    auto* wait = Add<SizedCvcWait>();
    Wait(wait, 1, 2, 9);
    auto* bar = Bar(wait, "FightClubCVCConfigWin_SCROLLBAR");
    ASSERT_NE(bar, nullptr);
    auto waiting = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            auto record = std::make_unique<CCvcEntryMsg>();
            std::snprintf(record->m_name, sizeof record->m_name, "m%d", i);
            record->m_flags = 0x400;
            Post(wait, std::move(record));
        }
    };
    waiting(0, 4);
    EXPECT_EQ(bar->GetMaximum(), 0);
    waiting(4, 7);
    EXPECT_EQ(bar->GetMaximum(), 3);
    qmtest::PlayerWheel(m_driver, 200 + 40, 150 + 90, -5);
    EXPECT_EQ(int(bar->GetScrollPos()), 3);
}

TEST_F(FightClubFixture, ManagerSingleRequestAndTheClubRequestLock) {
    auto* manager = Add<CFightClubManager>();
    manager->SetNpcId(kNpc);
    CBaseWindow* cvc = nullptr;
    for (CBaseWindow* child : *manager->Children())
        if (std::strcmp(child->GetName(), "FightClub_Manager_ReqCVC_BUTTON") == 0) cvc = child;
    ASSERT_NE(cvc, nullptr);
    m_driver.Frame();
    EXPECT_TRUE(cvc->IsDrawOn());
    EXPECT_FALSE(cvc->IsInputOn());  // drawn, but locked until the player is the master
    // The club's information names the master and the club entry's lock;
    // the member list, which the club window takes in the same frame, does
    // not decide.
    auto refresh = [&](const char* master, uint8_t locked, std::vector<CClubMemberRecord> entries) {
        auto club = std::make_unique<CFightManagerClubMsg>();
        std::strcpy(club->m_master, master);
        club->m_locked = locked;
        ASSERT_TRUE(PostMessageTo(0, manager, 0, MSG_FIGHT_MANAGER_REFRESH, std::move(club), nullptr));
        auto list = std::make_unique<CClubMemberListMsg>();
        list->m_count = uint16_t(entries.size());
        std::copy(entries.begin(), entries.end(), list->m_records);
        PostMessageToPort(0, m_driver.Mgr().GetPort(), 0, WM_MSG_CLUB_MEMBER_LIST, std::move(list), nullptr);
        m_driver.Frame(2);
    };
    struct Case {
        const char* what;
        const char* master;
        uint8_t locked;
        std::vector<CClubMemberRecord> members;
        bool allowed;
    } cases[] = {
        {"the master", "Me", 0, {Entry("Me", 1), Entry("ann", 3)}, true},
        {"the master of a locked club", "Me", 1, {Entry("Me", 1), Entry("ann", 3)}, false},
        {"another master, whom the list puts second", "ann", 0, {Entry("Me", 1), Entry("ann", 3)}, false},
        {"the master before the list names him", "Me", 0, {}, true},
        {"no master named", "", 0, {Entry("Me", 1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refresh(c.master, c.locked, c.members);
        EXPECT_EQ(manager->GetClubMaster(), c.master);
        EXPECT_EQ(manager->CvcAllowed(), c.allowed);
        EXPECT_EQ(cvc->IsInputOn(), c.allowed);
        EXPECT_TRUE(cvc->IsDrawOn());
    }
    Sent();
    ClickChild(manager, "FightClub_Manager_ReqPVP_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5} + Npc(kNpc) + Bytes{9, 2, 0}}));
    EXPECT_FALSE(manager->IsVisibleInTree());
}

// A map change (the map's message to every window) closes each window that
// hides on it: the fight club's manager, picker and both waiting windows,
// the fortress board, the TJS lobby's list and its new-room form.
TEST_F(FightClubFixture, AMapChangeClosesTheWindowsThatHideOnIt) {
    const std::vector<CBaseWindow*> windows = {Add<CFightClubManager>(), Add<CFightClubConfig>(),
                                               Add<CFightClubWaitWin>(), Add<CFightClubCVCWaitWin>(),
                                               Add<CFortressBoardWin>(), Add<CTJSRoomListWindow>(),
                                               Add<CTJSNewRoomWindow>()};
    std::vector<std::pair<std::string, CWeakRef>> refs;
    for (CBaseWindow* w : windows) refs.emplace_back(w->GetName(), CWeakRef(w));
    m_driver.Frame();
    for (CBaseWindow* w : windows) ASSERT_TRUE(w->IsVisibleInTree()) << w->GetName();
    mapwin::PostToEveryWindow(mapwin::kMapReleasedEvent);
    m_driver.Frame();
    for (auto& [name, ref] : refs) {
        auto* w = ref.GetAs<CBaseWindow>();
        EXPECT_FALSE(w && w->IsVisibleInTree()) << name;
    }
}

TEST(FightClubNotice, CountSegments) {
    struct Case {
        uint8_t finished;
        int32_t motion;
        uint8_t direction;
        bool last;
    } cases[] = {{10, 2, 12, false}, {12, 2, 14, false}, {14, 2, 0, false}, {0, 2, 2, false},
                 {2, 1, 1, true},    {1, -1, 0, false},  {6, -1, 0, false}};
    for (const Case& c : cases) {
        const FightNoticeSegment next = NextFightNoticeSegment(c.finished);
        EXPECT_EQ(next.motion, c.motion) << int(c.finished);
        if (c.motion < 0) continue;
        EXPECT_EQ(next.direction, c.direction) << int(c.finished);
        EXPECT_EQ(next.last, c.last) << int(c.finished);
    }
}

// Its callers look it up by identifier with kind id 0: a notice they could
// not find would be made again at every match start and never closed.
TEST_F(FightClubFixture, NoticeIsFoundByItsIdentifier) {
    auto* notice = Add<CFightClubNoticeWin>();
    EXPECT_EQ(m_driver.Mgr().FindWindowByName(FIGHT_NOTICE_WINDOW_NAME, 0, true), notice);
}

TEST_F(FightClubFixture, NoticeHoldsSkillsUntilReleased) {
    auto* notice = Add<CFightClubNoticeWin>();
    notice->Reset();
    EXPECT_EQ(g_pCharMgr->m_fightClubMatch, 1);
    notice->Start();
    EXPECT_EQ(notice->GetState(), 1);
    EXPECT_EQ(g_pCharMgr->m_fightClubMatch, 1);  // the count keeps the hold
    g_pCharMgr->m_fightClubMatch = 0;
    notice->Reset();  // mid-count: the still picture and the hold again
    EXPECT_EQ(notice->GetState(), 0);
    EXPECT_EQ(g_pCharMgr->m_fightClubMatch, 1);
    m_driver.Mgr().DeleteAllChildren();
    EXPECT_EQ(g_pCharMgr->m_fightClubMatch, 0);
}

// The server's match start runs the notice's count; a picture that lacks the
// count's motions, or no picture at all, leaves nothing to wait for: the
// notice closes all the same and the hold on the player's skills ends.
TEST_F(FightClubFixture, ANoticeWithNothingToCountStillClosesAndLetsTheSkillsGo) {
    using namespace anitest;
    CChar* player = MakePlayer(1);
    ASSERT_TRUE(player);
    struct Case {
        const char* name;
        bool picture;  // the still picture (motion 0) alone, or no file
    };
    m_ani.Write(FIGHT_NOTICE_ANI, File(14, {Motion(0, {Direction(2, {Layer({Image(0)})}, 80)})}));
    for (const Case& c : {Case{"the still picture alone", true}, Case{"no picture", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.picture) std::filesystem::remove(m_ani.Folder() + "/3240.z5a");
        auto* notice = Add<CFightClubNoticeWin>();
        notice->Reset();  // the fight map is entered
        ASSERT_EQ(notice->Notice() != nullptr, c.picture);
        m_driver.Frame();
        CCharActionMsg start;  // the server's match start
        start.Set(player->GetCharId(), 6);
        m_mgr->HandleMessage(start);
        ASSERT_EQ(notice->GetState(), 1);
        for (int i = 0; i < 50 && m_driver.Mgr().FindWindowByName(FIGHT_NOTICE_WINDOW_NAME, 0, true); ++i)
            m_driver.Frame();
        EXPECT_EQ(m_driver.Mgr().FindWindowByName(FIGHT_NOTICE_WINDOW_NAME, 0, true), nullptr);
        EXPECT_EQ(g_pCharMgr->m_fightClubMatch, 0);
    }
}

}  // namespace

// ---- The member picker of a club entry ----

namespace {

// A picker with a frame of its own size, for the clicks on its rows.
class SizedPicker : public CFightClubConfig {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 330, m_y + 270};
        return true;
    }
};

constexpr uint32_t kPlayerId = 2000000;  // character type 0
constexpr uint16_t kHere = 0;

class PickerFixture : public FightClubFixture {
protected:
    void SetUp() override {
        FightClubFixture::SetUp();
        g_pMap = nullptr;  // the player stands on no map: map number 0
        m_picker = Add<SizedPicker>();
        m_picker->OpenFor(kNpc);
        m_picker->SetPosition(200, 150);
    }
    // A club member's record as the club messages post it.
    void Member(const char* name, uint8_t grade, uint16_t level, uint16_t key, uint32_t score,
                uint16_t map = kHere, bool online = true, uint32_t flags = 0, uint32_t type = 0) {
        auto record = std::make_unique<CFightConfigMemberMsg>();
        std::strcpy(record->m_name, name);
        record->m_kind = grade;
        record->m_a = kPlayerId + type;
        record->m_b = level;
        record->m_c = key;
        record->m_d = score;
        record->m_e = map;
        record->m_flag = online;
        record->m_flags = flags;
        Post(m_picker, std::move(record));
    }
    void Limit(uint32_t limit) {
        auto value = std::make_unique<CWindowValueMsg>(MSG_FIGHT_CONFIG_VALUE);
        value->m_value = limit;
        Post(m_picker, std::move(value));
    }
    void ClickRow(int32_t row) {
        m_driver.Click(0, 200 + 150, 150 + 80 + 30 * row + 10);
        m_driver.Frame();
    }
    std::vector<std::string> Chosen() const {
        std::vector<std::string> names;
        for (const auto& m : m_picker->Members())
            if (m.selected) names.push_back(m.name);
        return names;
    }
    std::vector<std::string> ShownNames() const {
        std::vector<std::string> names;
        for (size_t i : m_picker->Shown()) names.push_back(m_picker->Members()[i].name);
        return names;
    }
    CMessageBox* Notice() {
        return dynamic_cast<CMessageBox*>(m_driver.Mgr().FindWindowByName("MESSAGE_BOX", FIGHT_CONFIG_BOX));
    }
    // The master and five members, listed in this order (sort order 3).
    void Team() {
        Member("Me", 1, 30, 0, 10);
        const char* names[] = {"ann", "bo", "cy", "dee", "eve"};
        for (uint16_t i = 0; i < 5; ++i) Member(names[i], 3, 20, uint16_t(1 + i), 5);
    }

    SizedPicker* m_picker = nullptr;
};

// The picker holds as many as a club's member list: a hundred.
TEST_F(PickerFixture, TheListKeepsAHundredMembers) {
    for (int i = 0; i < 120; ++i) Member(("m" + std::to_string(i)).c_str(), 3, 20, uint16_t(1 + i), 5);
    EXPECT_EQ(m_picker->Members().size(), 100u);
}

TEST_F(PickerFixture, TheLimitHoldsForClicksAndSelectAllAndOkSendsTheChosen) {
    Team();
    Member("zed", 4, 50, 9, 9);  // an applicant is no member
    ASSERT_EQ(ShownNames(), (std::vector<std::string>{"Me", "ann", "bo", "cy", "dee", "eve"}));
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me"}));
    ClickRow(0);  // the master stays chosen
    for (int row = 1; row <= 3; ++row) ClickRow(row);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me", "ann", "bo", "cy"}));
    EXPECT_EQ(Notice(), nullptr);
    ClickRow(4);  // a fifth of four
    EXPECT_EQ(Chosen().size(), 4u);
    ASSERT_NE(Notice(), nullptr);
    EXPECT_TRUE(Notice()->IsVisibleInTree());
    // Its OK closes it.
    qmtest::PlayerClickButton(m_driver, Notice()->GetOkButton());
    EXPECT_FALSE(Notice() && Notice()->IsVisibleInTree());
    ClickRow(2);  // a second click takes the choice back
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me", "ann", "cy"}));

    Limit(2);
    ClickChild(m_picker, "FightClub_Config_SELALL_BUTTON");
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me", "ann"}));
    ClickChild(m_picker, "FightClub_Config_DESELALL_BUTTON");
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me"}));
    Limit(0);
    ClickChild(m_picker, "FightClub_Config_SELALL_BUTTON");
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me"}));

    ClickRow(1);
    Sent();
    ClickChild(m_picker, "FightClub_Config_OK_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5} + Npc(kNpc) +
                                          Bytes{9, 2, 1, 0, 2, 2, 'M', 'e', 3, 'a', 'n', 'n'}}));
    EXPECT_FALSE(m_picker->IsVisibleInTree());
}

// A member who leaves the club or is expelled leaves the picker, chosen or
// not: the club's OK no longer names him.
TEST_F(PickerFixture, AMemberWhoLeftTheClubLeavesThePicker) {
    Team();
    ClickRow(1);
    ClickRow(2);
    ASSERT_EQ(Chosen(), (std::vector<std::string>{"Me", "ann", "bo"}));
    for (const char* name : {"ann", "dee", "nobody"}) {
        auto gone = std::make_unique<CWindowNameMsg>(MSG_CLUB_REMOVE_MEMBER);
        std::strcpy(gone->m_name, name);
        Post(m_picker, std::move(gone));
    }
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Me", "bo", "cy", "eve"}));
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me", "bo"}));
    Sent();
    ClickChild(m_picker, "FightClub_Config_OK_BUTTON");
    EXPECT_EQ(Sent(),
              (std::vector<Bytes>{Bytes{5} + Npc(kNpc) + Bytes{9, 2, 1, 0, 2, 2, 'M', 'e', 2, 'b', 'o'}}));
}

TEST_F(PickerFixture, ATeamTooLongForOneRequestIsRefusedWhole) {
    Limit(0);
    Member("Me", 1, 30, 0, 10);
    // 10 bytes of head, 3 for the master and 19 a member: 13 members make 260 bytes.
    for (int i = 0; i < 13; ++i) {
        const std::string name = "member-of-club-" + std::to_string(100 + i);
        Member(name.c_str(), 3, 20, uint16_t(1 + i), 5);
    }
    for (size_t i = 1; i <= 13; ++i) ASSERT_TRUE(m_picker->ToggleShown(i));
    ASSERT_EQ(m_picker->SelectedCount(), 14);
    Sent();
    ClickChild(m_picker, "FightClub_Config_OK_BUTTON");
    EXPECT_TRUE(Sent().empty());
    ASSERT_NE(Notice(), nullptr);
    EXPECT_TRUE(m_picker->IsVisibleInTree());
    // One name fewer fits (241 bytes).
    m_picker->ToggleShown(1);
    ClickChild(m_picker, "FightClub_Config_OK_BUTTON");
    ASSERT_EQ(Sent().size(), 1u);
}

TEST_F(PickerFixture, AvailabilityByMapOnlineAndBusyAndTheFilter) {
    struct Case {
        const char* name;
        uint16_t map;
        bool online;
        uint32_t flags;
        uint8_t grade;
        bool available;
    } cases[] = {
        {"here", kHere, true, 0x1, 3, true},   {"away", 7, true, 0, 3, false},
        {"asleep", kHere, false, 0, 3, false}, {"busy", kHere, true, 0x200, 3, false},
        {"Me", 7, false, 0x200, 1, true},  // the master always goes
    };
    for (const Case& c : cases) Member(c.name, c.grade, 10, 1, 1, c.map, c.online, c.flags);
    for (const Case& c : cases) {
        auto m = std::find_if(m_picker->Members().begin(), m_picker->Members().end(),
                              [&](const CFightClubConfig::Member& one) { return one.name == c.name; });
        ASSERT_NE(m, m_picker->Members().end());
        EXPECT_EQ(m->available != 0, c.available) << c.name;
    }
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Me", "here"}));
    // A chosen member who walks away loses the choice and leaves the list.
    ClickRow(1);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me", "here"}));
    Member("here", 3, 10, 1, 1, 7);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me"}));
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Me"}));
    ClickChild(m_picker, "FightClub_Config_SHOWALLMEMBER_BUTTON");
    EXPECT_FALSE(m_picker->IsAvailableOnly());
    EXPECT_EQ(m_picker->Shown().size(), 5u);
    ClickRow(1);  // an unavailable member cannot be chosen
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me"}));
}

// A club longer than the five rows shown scrolls by the wheel over the list
// and by the bar's arrow, and a row clicked after scrolling chooses the
// member drawn there.
TEST_F(PickerFixture, MembersPastTheFifthRowAreReachedAndChosen) {
    Member("Me", 1, 30, 0, 10);
    const char* names[] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"};
    for (uint16_t i = 0; i < 8; ++i) Member(names[i], 3, 20, uint16_t(1 + i), 5);
    ASSERT_EQ(m_picker->Shown().size(), 9u);
    auto* bar = Bar(m_picker, "FightClubCVCConfigWin_SCROLLBAR");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMaximum(), 4);

    qmtest::PlayerWheel(m_driver, 200 + 150, 150 + 120, -3);
    EXPECT_EQ(int(bar->GetScrollPos()), 3);
    ClickRow(0);  // the fourth shown: m3
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me", "m3"}));

    qmtest::PlayerClickButton(m_driver, bar->GetSecondArrow());
    EXPECT_EQ(int(bar->GetScrollPos()), 4);
    ClickRow(4);  // the last shown: m8
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"Me", "m3", "m8"}));
    EXPECT_EQ(m_picker->ShownRowAt(200 + 150, 150 + 80 + 30 * 4 + 10), 8);
}

TEST_F(PickerFixture, TheFourSortOrders) {
    // name, level, order key, score, type
    Member("lo", 3, 10, 2, 900, kHere, true, 0, 5);
    Member("hi", 3, 60, 3, 100, kHere, true, 0, 1);
    Member("Me", 1, 20, 9, 50, kHere, true, 0, 3);
    Member("mid", 3, 20, 1, 500, kHere, true, 0, 0);
    const std::vector<std::string> orders[4] = {
        {"hi", "Me", "mid", "lo"},  // level, then the master first
        {"lo", "mid", "hi", "Me"},  // score
        {"mid", "hi", "Me", "lo"},  // type
        {"Me", "mid", "lo", "hi"},  // the master, then the order key
    };
    for (int mode = 0; mode < 4; ++mode) {
        m_picker->SetSortMode(mode);
        EXPECT_EQ(ShownNames(), orders[mode]) << mode;
    }
}

// A score is the u32 the server sends: one of 2^31 or more is the highest.
TEST_F(PickerFixture, ScoresFromTwoToTheThirtyOneUpRankHighest) {
    Member("Me", 1, 20, 0, 50);
    Member("some", 3, 20, 1, 2147483647u);
    Member("most", 3, 20, 2, 4294967295u);
    Member("more", 3, 20, 3, 2147483648u);
    Member("none", 3, 20, 4, 0);
    m_picker->SetSortMode(1);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"most", "more", "some", "Me", "none"}));
}

// The members listed while the player stood on one map are judged again by
// the map he stands on when he opens the picker from the manager: after he
// has gone to another map, those left behind are neither shown nor sent.
TEST_F(PickerFixture, OpeningJudgesTheMembersByThePlayersMapThen) {
    Team();
    ASSERT_EQ(ShownNames().size(), 6u);
    m_picker->Hide();
    g_pMap = &m_field;  // the player is on another map now
    auto* manager = Add<CFightClubManager>();
    manager->SetNpcId(kNpc);
    auto club = std::make_unique<CFightManagerClubMsg>();
    std::strcpy(club->m_master, "Me");
    ASSERT_TRUE(PostMessageTo(0, manager, 0, MSG_FIGHT_MANAGER_REFRESH, std::move(club), nullptr));
    m_driver.Frame();
    ClickChild(manager, "FightClub_Manager_ReqCVC_BUTTON");
    ASSERT_TRUE(m_picker->IsVisibleInTree());
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Me"}));
    Sent();
    m_picker->SetPosition(200, 150);
    ClickChild(m_picker, "FightClub_Config_SELALL_BUTTON");
    ClickChild(m_picker, "FightClub_Config_OK_BUTTON");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Bytes{5} + Npc(kNpc) + Bytes{9, 2, 1, 0, 1, 2, 'M', 'e'}}));
}

}  // namespace
