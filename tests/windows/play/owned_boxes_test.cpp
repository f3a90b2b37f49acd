// The boxes the play windows raise stand over them through a click on the
// window and go when it closes: the system window's question it stays up
// behind, and the world map's box for a map it has no file of.
#include <gtest/gtest.h>

#include <functional>

#include "core/config.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/owned_box.h"
#include "tests/windows/play/settings_fixture.h"
#include "ui/button.h"
#include "windows/play/system_window.h"
#include "windows/play/world_map_window.h"

namespace {

class OwnedBoxesTest : public settingstest::SettingsFixture {};

TEST_F(OwnedBoxesTest, EachWindowsBoxStaysOverItAndGoesWithIt) {
    StartChars();
    qmtest::TempDir maps;  // no map files: every mode lacks its file
    const std::string oldFolder = g_config.m_folders[FOLDER_WORLDMAP];
    g_config.m_folders[FOLDER_WORLDMAP] = maps.Path();
    struct Case {
        const char* what;
        std::function<CBaseWindow*()> make;
        std::function<void(CBaseWindow*)> raise;
    } cases[] = {
        {"the system window's question over the menu",
         [this] {
             auto* menu = m_driver->Add(new CSystemWindow);
             menu->SetPosition(300, 150);
             return menu;
         },
         [this](CBaseWindow* w) {
             CButton* button = static_cast<CSystemWindow*>(w)->GetButton(1);
             m_driver->Click(0, button->GetX() + 10, button->GetY() + 8);
         }},
        {"the world map without its file",
         [this] {
             auto* map = m_driver->Add(new CWorldMapWindow);
             map->SetPosition(100, 50);
             return map;
         },
         [](CBaseWindow* w) { static_cast<CWorldMapWindow*>(w)->SetMode(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBaseWindow* window = c.make();
        window->Show();
        window->SetActive(true, false);
        m_driver->Frame();
        uitest::ExpectBoxGoesWithItsWindow(
            *m_driver, window, [&] { c.raise(window); }, [window] { window->Hide(); });
        m_driver->Mgr().CloseMessageBoxes();
        m_driver->Frame();
    }
    g_config.m_folders[FOLDER_WORLDMAP] = oldFolder;
}

}  // namespace
