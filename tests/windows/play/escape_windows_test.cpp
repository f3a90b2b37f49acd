// Escape in the field closes the topmost window the player opened, and
// never the windows that are always on screen: the window manager passes
// over the panel, the chat and its two fields, the minimap, the quick slots,
// the mini team rows, the combo timer and the status icons, so that with no
// other window left the game scene opens the system window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/test_windows.h"
#include "tests/windows/play/chat_fixture.h"
#include "ui/window_mgr.h"
#include "windows/play/combo_timer_window.h"
#include "windows/play/main_interface.h"
#include "windows/play/mini_team_window.h"
#include "windows/play/minimap_window.h"
#include "windows/play/quick_slot_window.h"
#include "windows/play/status_icon_window.h"

namespace {

class EscapeWindowsTest : public chattest::ChatFixture {};

TEST_F(EscapeWindowsTest, TheTopWindowClosesAndTheAlwaysShownWindowsStay) {
    std::vector<CBaseWindow*> always = {m_chat, m_input, m_headword};
    always.push_back(m_driver.Add(new CMainInterface));
    always.push_back(m_driver.Add(new CMinimapWindow));
    always.push_back(m_driver.Add(new CQuickSlotWindow));
    always.push_back(m_driver.Add(new CMiniTeamWindow));
    always.push_back(m_driver.Add(new CComboTimerWindow));
    always.push_back(m_driver.Add(new CAbnormalStatusIconWin));
    std::vector<CBaseWindow*> shown;
    for (CBaseWindow* window : always) {
        window->Show();
        if (window->IsDrawOn()) shown.push_back(window);
    }
    EXPECT_GE(shown.size(), 7u);
    auto* menu = m_driver.Add(new uitest::TestWindow("PC_FUNCTION_SELECT_WIN"));
    menu->Show();
    EXPECT_TRUE(m_driver.Mgr().HideTopWindow());
    EXPECT_FALSE(menu->IsDrawOn());
    EXPECT_FALSE(m_driver.Mgr().HideTopWindow()) << "nothing else to close: the system window's turn";
    std::vector<std::string> hidden;
    for (CBaseWindow* window : shown)
        if (!window->IsDrawOn()) hidden.push_back(window->GetName());
    EXPECT_TRUE(hidden.empty()) << hidden.front();
}

}  // namespace
