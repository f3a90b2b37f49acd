// Double clicks through the input queue reach the play windows that answer
// them, and a double click beside such a window is left to what lies below.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "core/main_mgr.h"
#include "tests/ui/test_chat.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/game_scene_windows.h"
#include "windows/play/mini_team_window.h"
#include "windows/play/quick_slot_window.h"
#include "windows/play/server_select_window.h"
#include "windows/play/team_window.h"

namespace {

using namespace itemwin;

// The world list with the size of its picture, which the test lacks.
class SizedWorldList : public CMultiServerWindow {
public:
    // The rectangle follows the window's position. At (100, 100) it runs to (483, 391), so the
    // test's click at (200, 154) falls inside it and the one at (600, 500) outside.
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 383, m_y + 291};
        return true;
    }
};

class PlayDoubleClickTest : public ItemsFixture {
protected:
    void SetUp() override {
        ItemsFixture::SetUp();
        // The scene hangs under the main manager and the global points at that manager, so code
        // that goes through g_pMainMgr finds this fixture's scene and its recorded chat calls.
        m_main.AddChild(&m_scene);
        g_pMainMgr = &m_main;
    }
    void TearDown() override {
        // Both objects are members of the fixture, and m_main, declared later, is destroyed first.
        // The scene is therefore detached and the global cleared while both still exist.
        m_main.DetachChild(&m_scene);
        g_pMainMgr = nullptr;
        ItemsFixture::TearDown();
    }
    // The world list at (100, 100) with three worlds, ids 10 to 12.
    CMultiServerWindow* WorldList() {
        auto* list = m_driver.Add(new SizedWorldList);
        list->SetPosition(100, 100);
        std::vector<CServerListEntry> worlds(3);
        for (size_t i = 0; i < worlds.size(); ++i) {
            worlds[i].worldId = uint8_t(10 + i);
            std::snprintf(worlds[i].name, sizeof(worlds[i].name), "World %d", int(i));
        }
        // ListArrived takes no argument, so the worlds must be in the session before it is called.
        GameSession().m_serverList = worlds;
        list->ListArrived();
        list->SetActive(true, false);
        m_driver.Frame();
        return list;
    }
    // The mini team's rows Ann and Bob, Ann dragged away to (300, 300).
    CMiniTeamWindow* MiniTeam() {
        auto* mini = Hud<CMiniTeamWindow>(HUD_MINI_TEAM);
        // Two cases of the test run this helper, so the rows start from empty each time.
        mini->RemoveAll();
        mini->AddMember("Ann");
        mini->AddMember("Bob");
        const CMiniTeamWindow::Row& ann = mini->Rows()[0];
        // The row is gripped 2 pixels inside its corner and dropped at (302, 302), which puts the
        // corner itself at (300, 300). A frame follows each step so that press, move and release
        // are handled one after another.
        m_driver.Press(0, ann.x + 2, ann.y + 2);
        m_driver.Frame();
        m_driver.MoveTo(300 + 2, 300 + 2);
        m_driver.Frame();
        m_driver.Release(0, 300 + 2, 300 + 2);
        m_driver.Frame();
        return mini;
    }
    // The team "Crew" of Me and Bram in the team window at (100, 100).
    CTeamWindow* TeamOfTwo() {
        CTeam& team = Data()->Party();
        team.SetTeam("Crew", 0);
        for (const char* name : {"Me", "Bram"}) {
            CPartyMember m;
            CopyRecordText(m.m_name, name);
            m.m_detailForm = 3;
            team.AddOrUpdateMember(m);
        }
        auto* window = Hud<CTeamWindow>(HUD_TEAM);
        window->SetPosition(100, 100);
        window->Show();
        window->SetActive(true, false);
        return window;
    }
    // The quick slots at (100, 200), the bag's potion in slot 2.
    CQuickSlotWindow* Slots() {
        CItemIcon* potion = Put(kPotion, 2, 5);
        auto* slots = Hud<CQuickSlotWindow>(HUD_QUICK_SLOT);
        const uint8_t slot = 2;
        const uint32_t id = kIds[kPotion];
        // A record of one entry: the count, then pointers to the slot numbers and the item ids.
        slots->ApplyRecord(1, &slot, &id);
        slots->Show();
        slots->SetPosition(100, 200);
        // The use time before the click is the baseline; a later difference means the potion was
        // used.
        m_potionUse = potion->GetLastUseTime();
        m_potion = potion;
        return slots;
    }

    uitest::ChatScene m_scene;
    CMainMgr m_main;
    CItemIcon* m_potion = nullptr;
    uint32_t m_potionUse = 0;
};

// Each window's double-click effect, on the spot that has one and beside it.
TEST_F(PlayDoubleClickTest, ADoubleClickReachesTheWindowThatAnswersIt) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int32_t x, y;
        std::function<bool()> acted;
        bool expected;
    };
    // The set-up lambdas fill these through reference captures, and the checks read them
    // afterwards, so setUp has to run before acted.
    CMultiServerWindow* list = nullptr;
    CMiniTeamWindow* mini = nullptr;
    CBaseWindow* shown = nullptr;
    auto worldList = [&] { list = WorldList(); };
    // The click's y is 100 + 30 + 16 + 8 = 154, which must select row 1, the second world, and
    // leave the list waiting.
    auto entered = [&] { return list->IsWaiting() && list->GetSelectedRow() == 1; };
    auto miniTeam = [&] { mini = MiniTeam(); };
    // Bob lines up under Ann.
    auto lined = [&] {
        const auto& rows = mini->Rows();
        return rows[0].x == 300 && rows[0].y == 300 && rows[1].x == 300 &&
               rows[1].y == 300 + mini->RowHeight();
    };
    auto team = [&] { shown = TeamOfTwo(); };
    // The whole call list is compared, so a second chat call or another name fails too.
    auto talked = [&] {
        return m_scene.chat.calls == std::vector<std::pair<int32_t, std::string>>{{6, "Bram"}};
    };
    auto slots = [&] { shown = Slots(); };
    auto used = [&] { return m_potion->GetLastUseTime() != m_potionUse; };
    // Each effect is tried twice, on its spot and beside it, with the same set-up and the same
    // check; only the point and the expected result differ.
    const Case cases[] = {
        {"a world row enters that world", worldList, 100 + 100, 100 + 30 + 16 + 8, entered, true},
        {"beside the world list nothing is entered", worldList, 600, 500, entered, false},
        {"a mini team row lines the others up under it", miniTeam, 300 + 5, 300 + 5, lined, true},
        {"beside the rows they stay", miniTeam, 600, 100, lined, false},
        {"a team member opens a chat with them", team, 100 + 50, 100 + 22 + 30 + 10, talked, true},
        {"beside the team window no chat opens", team, 600, 500, talked, false},
        {"a quick slot is used", slots, 100 + 80, 200 + 45, used, true},
        {"beside the quick slots nothing is used", slots, 600, 500, used, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        // Calls made during set-up are dropped, so only the double click counts.
        m_scene.chat.calls.clear();
        m_driver.DoubleClick(0, c.x, c.y);
        m_driver.Frame();
        EXPECT_EQ(c.acted(), c.expected);
        // Every world list case adds a new window, so the old one leaves the manager here.
        // Clearing the pointer keeps the next case from removing it again.
        if (list) m_driver.Mgr().RemoveWindow(list);
        list = nullptr;
        GameSession().m_serverList.clear();
        // The team window and the quick slots are hidden so that they are not on screen for the
        // next case's click.
        if (shown) shown->Hide();
        shown = nullptr;
    }
}

}  // namespace
