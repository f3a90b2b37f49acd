// Double clicks through the input queue reach the community windows that
// answer them, and a double click beside such a window is left to the
// windows below it (and so to the field).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/main_mgr.h"
#include "tests/anim/ani_test_util.h"
#include "tests/ui/test_chat.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/community/lobby_fixture.h"
#include "ui/game_scene_windows.h"
#include "windows/community/club_dialogs.h"
#include "windows/community/club_mark_window.h"
#include "windows/community/club_rules.h"
#include "windows/community/ctf_room_windows.h"
#include "windows/community/emoticon_window.h"
#include "windows/community/sign_extend_window.h"

namespace {

using clubtest::Bytes;
using clubtest::Entry;
using clubtest::Request;

constexpr uint32_t kMarkAni = 7200;

// A waiting room with a frame of its own size, which the test's art lacks.
class SizedCtfRoom : public CCTFWaitRoomWindow {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 400, m_y + 300};
        return true;
    }
};

class CommunityDoubleClickTest : public lobbytest::LobbyFixture {
protected:
    void SetUp() override {
        LobbyFixture::SetUp();
        // One emblem sheet whose 25 cells all have a picture.
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m < 5; ++m) {
            std::vector<AniFileDirection> directions;
            for (int d : {2, 0, 14, 12, 10})
                directions.push_back(Direction(uint8_t(d), {Layer({Image(0)})}, 20));
            motions.push_back(Motion(m, directions));
        }
        m_ani.Write(kMarkAni, File(14, motions));
        qmtest::TableBuilder names(1, 2);
        names.Text(0).U32(1).Set(0, 0, ClubMarkSheetName(1)).Set(1, 0, kMarkAni);
        m_db.Write(PLAY_NAME_TABLE_FILE, names);
        m_play.Init();
        m_main.AddChild(&m_scene);
        g_pMainMgr = &m_main;
        // Under every window: whatever double click they leave.
        m_below = new uitest::TestWindow("BELOW", 0, 0, 800, 600, &m_log);
        m_below->m_doubleClickAsClick = 0;
        m_driver.Mgr().AddChild(m_below);
        // Club 7 with the player as master, an online and an offline member.
        Join(1);
        Members({Entry("Me", 1), Entry("sub", 2, 1, 0, 0), Entry("cid", 3, 2)});
        m_club->Hide();
    }
    void TearDown() override {
        m_main.DetachChild(&m_scene);
        g_pMainMgr = nullptr;
        LobbyFixture::TearDown();
    }
    bool LeftBelow() {
        for (const std::string& line : m_log)
            if (line.rfind("BELOW:dblclick", 0) == 0) return true;
        return false;
    }

    uitest::ChatScene m_scene;
    CMainMgr m_main;
    uitest::Log m_log;
    uitest::TestWindow* m_below = nullptr;
};

// Each window's double-click effect on the spot that has one, and none beside it.
TEST_F(CommunityDoubleClickTest, ADoubleClickReachesTheWindowThatAnswersIt) {
    using Calls = std::vector<std::pair<int32_t, std::string>>;
    CClubMarkWindow* marks = nullptr;
    SizedCtfRoom* room = nullptr;
    auto members = [&] {
        m_club->Show();
        m_club->SetActive(true, false);
        ClickControl("CLUBBASE_MEMBERTAB_BTN");
    };
    auto emblems = [&] {
        marks = m_driver.Add(new CClubMarkWindow);
        marks->SetPosition(400, 300);
        marks->Show();
        marks->SetActive(true, false);
    };
    auto chatRoom = [&] {
        room = Add<SizedCtfRoom>();
        room->Show();
        room->ShowChatView();
    };
    auto chatWith = [&](const char* name) {
        return [&, name] { return m_scene.chat.calls == Calls{{6, name}}; };
    };
    auto anyChat = [&] { return !m_scene.chat.calls.empty(); };
    auto emblemSent = [&] {
        return Sent() == std::vector<Bytes>{Request(61, 4, Bytes{7, 1, 0, 0, 0, 3})} && !marks->IsDrawOn();
    };
    auto teamView = [&] { return room->GetView() == 0; };
    const int32_t memberRow = 100 + 74 + 10;  // plus 31 a row
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int32_t x, y;
        std::function<bool()> acted;
        bool expected, leftBelow;
    } cases[] = {
        {"an online club member opens a chat", members, 100 + 60, memberRow + 31 * 2, chatWith("cid"), true,
         false},
        {"an offline one does not", members, 100 + 60, memberRow + 31, anyChat, false, false},
        {"beside the club window", members, 700, 550, anyChat, false, true},
        {"an emblem is chosen and confirmed", emblems, 400 + 84, 300 + 44, emblemSent, true, false},
        {"the waiting room's body turns back to the teams", chatRoom, 100 + 150, 60 + 8, teamView, true,
         false},
        {"beside the waiting room", chatRoom, 700, 550, teamView, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        m_scene.chat.calls.clear();
        m_log.clear();
        Sent();
        m_driver.DoubleClick(0, c.x, c.y);
        m_driver.Frame();
        EXPECT_EQ(c.acted(), c.expected);
        EXPECT_EQ(LeftBelow(), c.leftBelow) << testing::PrintToString(m_log);
        m_club->Hide();
        for (CBaseWindow* w : {static_cast<CBaseWindow*>(marks), static_cast<CBaseWindow*>(room)})
            if (w) m_driver.Mgr().RemoveWindow(w);
        marks = nullptr;
        room = nullptr;
    }
}

// A single click beside the shown club window is left to the windows below
// it; one on the window is the window's.
TEST_F(CommunityDoubleClickTest, AClickBesideTheClubWindowIsLeftToTheWindowsBelow) {
    m_club->Show();
    m_club->SetActive(true, false);
    ClickControl("CLUBBASE_MEMBERTAB_BTN");
    auto clickedBelow = [&] {
        for (const std::string& line : m_log)
            if (line.rfind("BELOW:click", 0) == 0) return true;
        return false;
    };
    for (const auto& [x, y, below] :
         {std::tuple{700, 550, true}, std::tuple{100 + 60, 100 + 74 + 10, false}}) {
        m_club->SetActive(true, false);  // a click on the window below raises that one
        m_log.clear();
        m_driver.Click(0, x, y);
        m_driver.Frame();
        EXPECT_EQ(clickedBelow(), below) << x << "," << y << " " << testing::PrintToString(m_log);
    }
}

// A click beside a shown dialog is left to the windows below it; one on the
// dialog is still the dialog's.
TEST_F(CommunityDoubleClickTest, AClickBesideADialogIsLeftToTheWindowsBelow) {
    auto clickedBelow = [&] {
        for (const std::string& line : m_log)
            if (line.rfind("BELOW:click", 0) == 0) return true;
        return false;
    };
    CClubAutoRankWindow* rank = nullptr;
    struct Case {
        const char* name;
        std::function<CBaseWindow*()> open;
        int32_t button, x, y;  // a click on the dialog, from its corner
        std::function<bool()> took;
    } cases[] = {
        {"auto rank", [&] { return rank = m_driver.Add(new CClubAutoRankWindow); }, 0, 20, 80,
         [&] { return rank->GetChoice() == 1; }},
        {"sign popup", [&] { return m_driver.Add(new CStoreInterfaceWindowEXT); }, 0, 20, 65,
         [] { return true; }},
        {"emoticons", [&] { return m_driver.Add(new CEmoticonWindow); }, 1, 22 + 12, 171 + 12,
         [] { return true; }},
    };
    for (const Case& c : cases) {
        CBaseWindow* window = c.open();
        window->SetPosition(100, 100);
        window->Show();
        window->SetActive(true, false);
        m_log.clear();
        m_driver.Click(c.button, 100 + c.x, 100 + c.y);
        m_driver.Frame();
        EXPECT_FALSE(clickedBelow()) << c.name << " " << testing::PrintToString(m_log);
        EXPECT_TRUE(c.took()) << c.name;
        EXPECT_TRUE(window->IsDrawOn()) << c.name;
        m_log.clear();
        m_driver.Click(c.button, 700, 550);
        m_driver.Frame();
        EXPECT_TRUE(clickedBelow()) << c.name << " " << testing::PrintToString(m_log);
        window->Hide();
    }
}

}  // namespace
