// The world map window on the demo art: the location file of each mode and
// screen width, a missing id, a missing or truncated file; its overlays and
// keys through the input queue; the toggle of Show; closing without the
// player; its golden picture.
#include "windows/play/world_map_window.h"

#include <gtest/gtest.h>

#include "core/config.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/play/settings_fixture.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "world/map/map_guide_text.h"

namespace {

constexpr uint8_t kWorldMapScanEscape = 0x01, kWorldMapScanTab = 0x0F, kWorldMapScanW = 0x11;

class WorldMapTest : public settingstest::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        StartChars();
        m_oldFolder = g_config.m_folders[FOLDER_WORLDMAP];
        g_config.m_folders[FOLDER_WORLDMAP] = m_maps.Path();
        WriteMap(1, "MAP/0001.DWM.txt");
        WriteMap(3, "MAP/0003.DWM.txt");
        m_map = m_driver->Add(new CWorldMapWindow);
    }
    void TearDown() override {
        g_config.m_folders[FOLDER_WORLDMAP] = m_oldFolder;
        SettingsFixture::TearDown();
    }
    void WriteMap(int number, const char* source) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(maptext::BuildWorldMapText(
            qmtest::ReadTextFile(qmtest::SourceDir() + "/demo/pack/" + source), bytes, &error))
            << error;
        char name[16];
        std::snprintf(name, sizeof name, "%04d.DWM", number);
        m_maps.WriteFile(name, bytes);
    }
    int Boxes() {
        int n = 0;
        for (CMsgObject* w : m_driver->Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) ++n;
        return n;
    }

    qmtest::TempDir m_maps;
    std::string m_oldFolder;
    CWorldMapWindow* m_map = nullptr;
};

TEST_F(WorldMapTest, EachModeReadsItsFileAndMarksTheLocation) {
    EXPECT_EQ(CWorldMapWindow::MapFileNumber(2, 1024), 4);
    EXPECT_EQ(CWorldMapWindow::MapFileNumber(0, 800), 1);
    EXPECT_EQ(WorldMapFilePath("Map", 3), "Map\\0003.DWM");
    struct Case {
        const char* what;
        int32_t mode;
        uint16_t location;
        int32_t x, y;
    } cases[] = {
        {"mode 0 reads 0001", 0, 2, 400, 260},
        {"mode 1 reads 0003", 1, 1, 300, 200},
        {"an id the file does not hold", 1, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_map->SetCurrentLocation(c.location);
        m_map->SetMode(c.mode);
        EXPECT_EQ(m_map->GetMarkerX(), c.x);
        EXPECT_EQ(m_map->GetMarkerY(), c.y);
        EXPECT_EQ(m_map->GetButton(CWorldMapWindow::kShortcut)->IsVisibleInTree(), false);
    }
    EXPECT_EQ(Boxes(), 0);
}

// The sample world's lands and far shore have their location files for
// both screen widths: at 1024 x 768 the map once read a file the sample
// lacked and said it could not be opened.
TEST_F(WorldMapTest, TheSampleWorldHasEachOfItsMapsAtBothWidths) {
    for (const int mode : {0, 1})
        for (const int width : {800, 1024}) {
            char source[32];
            std::snprintf(source, sizeof source, "MAP/%04d.DWM.txt",
                          CWorldMapWindow::MapFileNumber(mode, width));
            SCOPED_TRACE(source);
            WriteMap(CWorldMapWindow::MapFileNumber(mode, width), source);
        }
}

TEST_F(WorldMapTest, AMissingTruncatedOrOversizedFileShowsTheBoxAndNoMarker) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(m_maps.Path() + "/0001.DWM", bytes));
    std::vector<uint8_t> oversized = bytes;
    oversized.resize(WORLD_MAP_MAX_FILE_BYTES + 1, 0);
    m_maps.WriteFile("0001.DWM", oversized);
    bytes.pop_back();
    m_maps.WriteFile("0003.DWM", bytes);
    // 0005 is missing; 0003 is cut in its last record; 0001 holds its
    // records and then more bytes than any location file.
    for (int32_t mode : {2, 1, 0}) {
        SCOPED_TRACE(mode);
        const int before = Boxes();
        m_map->SetCurrentLocation(1);
        m_map->SetMode(mode);
        EXPECT_EQ(Boxes(), before + 1);
        EXPECT_TRUE(m_map->GetLocations().empty());
        EXPECT_EQ(m_map->GetMarkerX(), -1);
    }
}

TEST_F(WorldMapTest, KeysAndButtonsWorkTheOverlaysAndShowToggles) {
    m_map->SetCurrentLocation(1);
    m_map->SetMode(0);
    m_map->Show();
    m_driver->Frame();
    ASSERT_TRUE(m_map->IsVisibleInTree());
    // Tab steps the names 0 -> 1 -> 2 -> 3 -> 0 on map 0.
    for (int32_t expected : {1, 2, 3, 0}) {
        Key(kWorldMapScanTab, plat::VK_TAB);
        EXPECT_EQ(m_map->GetOverlayState(), expected);
    }
    // W alone passes; Ctrl+W sees through the map; the glass button undoes it.
    Key(kWorldMapScanW, 'W');
    EXPECT_FALSE(m_map->IsTransparent());
    m_driver->Keys().SetKeyDown(plat::VK_CONTROL, true);
    Key(kWorldMapScanW, 'W');
    m_driver->Keys().SetKeyDown(plat::VK_CONTROL, false);
    EXPECT_TRUE(m_map->IsTransparent());
    ClickOn(m_map->GetButton(CWorldMapWindow::kTrans));
    EXPECT_FALSE(m_map->IsTransparent());
    ClickOn(m_map->GetButton(CWorldMapWindow::kShortcut));
    EXPECT_TRUE(m_map->AreShortcutsShown());
    // On map 1 the third names state is skipped.
    m_map->SetMode(1);
    for (int i = 0; i < 3; ++i) Key(kWorldMapScanTab, plat::VK_TAB);
    EXPECT_EQ(m_map->GetOverlayState(), 0);
    // Show again closes it; Escape closes it too.
    m_map->Show();
    EXPECT_FALSE(m_map->IsVisibleInTree());
    m_map->Show();
    Key(kWorldMapScanEscape, plat::VK_ESCAPE);
    EXPECT_FALSE(m_map->IsVisibleInTree());
}

TEST_F(WorldMapTest, WithoutThePlayerTheMapCloses) {
    m_map->Show();
    m_driver->Frame();
    EXPECT_TRUE(m_map->IsVisibleInTree());
    g_pCharMgr = nullptr;
    m_driver->Frame();
    EXPECT_FALSE(m_map->IsVisibleInTree());
}

TEST_F(WorldMapTest, TheMapWithItsMarkerAndNames) {
    m_map->SetCurrentLocation(1);
    m_map->SetMode(0);
    m_map->Show();
    m_driver->Frame();
    Key(kWorldMapScanTab, plat::VK_TAB);
    // The first draw after the blink's time leaves the face out; the next shows it.
    m_map->Draw();
    Frame()->FillSurface(demoart::kBackground, nullptr);
    ASSERT_TRUE(m_map->Draw());
    EXPECT_GT(ShareDrawn(*m_map), 0.95);
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_world_map.png"));
}

}  // namespace
