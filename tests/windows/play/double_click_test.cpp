// Double clicks through the input queue reach the play windows that answer
// them, and a double click beside such a window is left to what lies below.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "tests/windows/play/items_fixture.h"
#include "windows/play/mini_team_window.h"
#include "windows/play/server_select_window.h"

namespace {

using namespace itemwin;

class PlayDoubleClickTest : public ItemsFixture {
protected:
    // The world list at (100, 100) with three worlds, ids 10 to 12.
    CMultiServerWindow* WorldList() {
        auto* list = m_driver.Add(new CMultiServerWindow);
        list->SetPosition(100, 100);
        std::vector<CServerListEntry> worlds(3);
        for (size_t i = 0; i < worlds.size(); ++i) {
            worlds[i].worldId = uint8_t(10 + i);
            std::snprintf(worlds[i].name, sizeof(worlds[i].name), "World %d", int(i));
        }
        GameSession().m_serverList = worlds;
        list->ListArrived();
        list->SetActive(true, false);
        m_driver.Frame();
        return list;
    }
    // The mini team's rows Ann and Bob, Ann dragged away to (300, 300).
    CMiniTeamWindow* MiniTeam() {
        auto* mini = Hud<CMiniTeamWindow>(HUD_MINI_TEAM);
        mini->RemoveAll();
        mini->AddMember("Ann");
        mini->AddMember("Bob");
        const CMiniTeamWindow::Row& ann = mini->Rows()[0];
        m_driver.Press(0, ann.x + 2, ann.y + 2);
        m_driver.Frame();
        m_driver.MoveTo(300 + 2, 300 + 2);
        m_driver.Frame();
        m_driver.Release(0, 300 + 2, 300 + 2);
        m_driver.Frame();
        return mini;
    }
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
    CMultiServerWindow* list = nullptr;
    CMiniTeamWindow* mini = nullptr;
    auto worldList = [&] { list = WorldList(); };
    auto entered = [&] { return list->IsWaiting() && list->GetSelectedRow() == 1; };
    auto miniTeam = [&] { mini = MiniTeam(); };
    // Bob lines up under Ann.
    auto lined = [&] {
        const auto& rows = mini->Rows();
        return rows[0].x == 300 && rows[0].y == 300 && rows[1].x == 300 &&
               rows[1].y == 300 + mini->RowHeight();
    };
    const Case cases[] = {
        {"a world row enters that world", worldList, 100 + 100, 100 + 30 + 16 + 8, entered, true},
        {"beside the world list nothing is entered", worldList, 600, 500, entered, false},
        {"a mini team row lines the others up under it", miniTeam, 300 + 5, 300 + 5, lined, true},
        {"beside the rows they stay", miniTeam, 600, 100, lined, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        m_driver.DoubleClick(0, c.x, c.y);
        m_driver.Frame();
        EXPECT_EQ(c.acted(), c.expected);
        if (list) m_driver.Mgr().RemoveWindow(list);
        list = nullptr;
        GameSession().m_serverList.clear();
    }
}

}  // namespace
