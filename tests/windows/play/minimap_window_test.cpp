// The minimap window on the demo art and a small field: the projection, the
// .DMM file (labels cut, a missing file keeping the last map), the large
// layout's cap, the size cycle and its option byte, the label under the
// mouse (the last marker drawn wins), the size button through the input
// queue, the server's marks and the map's release through its queue, and its
// golden pictures.
#include "windows/play/minimap_window.h"

#include <gtest/gtest.h>

#include "core/byte_source.h"
#include "core/message.h"
#include "net/handlers/window_records.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/play/settings_fixture.h"
#include "ui/button.h"
#include "windows/play/option_window.h"
#include "world/map/map.h"
#include "world/map/map_guide_text.h"
#include "world/map/map_text.h"

namespace {

class MinimapTest : public settingstest::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        StartChars();
        WriteTable(MINIMAP_MARKER_TABLE, demoart::DemoTable("0056.Z5D.txt"));
        m_oldFolder = g_config.m_folders[FOLDER_MINIMAP];
        g_config.m_folders[FOLDER_MINIMAP] = m_files.Path();
        WriteMinimap(1, qmtest::ReadTextFile(qmtest::SourceDir() + "/demo/pack/MAP/0001.DMM.txt"));
        // A 26 x 26 field, as map 1.
        std::string text = "map 1\nsize 26 26\nlegend . ground 0\ncells\n";
        for (int y = 0; y < 26; ++y) text += std::string(26, '.') + "\n";
        maptext::MapFiles files;
        std::string error;
        ASSERT_TRUE(maptext::BuildMapFiles(text + "end\n", m_files.Path(), files, &error)) << error;
        ASSERT_TRUE(m_field.LoadMapBytes(files.map, "field"));
        m_field.LoadWholeMap();
        g_pMap = &m_field;
        m_player->SetPosition(12 * 96, 12 * 48, 0);
        g_options.SetByte(OPT_MINIMAP_SHOWN, 1);
        m_minimap = m_driver->Add(new CMinimapWindow);
    }
    void TearDown() override {
        g_pMap = nullptr;
        g_config.m_folders[FOLDER_MINIMAP] = m_oldFolder;
        SettingsFixture::TearDown();
    }
    void WriteMinimap(int number, const std::string& text) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(maptext::BuildMinimapText(text, bytes, &error)) << error;
        char name[16];
        std::snprintf(name, sizeof name, "%04d.DMM", number);
        m_files.WriteFile(name, bytes);
    }

    qmtest::TempDir m_files;
    std::string m_oldFolder;
    CMap m_field;
    CMinimapWindow* m_minimap = nullptr;
};

TEST(MinimapProjectionTest, MapPointsLandOnThePicture) {
    struct Case {
        double a, b;
        int32_t rows;
        MinimapPoint expected;
    } cases[] = {
        {0, 0, 26, {0, 12}}, {10, 4, 26, {14, 9}}, {3, 4, 26, {7, 12}},
        {4, 3, 26, {7, 11}}, {0, 1, 1, {1, 0}},    {2.5, 1.25, 26, {3, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(MapToMinimap(c.a, c.b, c.rows), c.expected);
    }
}

TEST_F(MinimapTest, TheFileGivesPlacesAndPicturesAndAMissingOneKeepsThem) {
    m_minimap->LoadMinimapData(1);
    ASSERT_TRUE(m_minimap->IsLoaded());
    ASSERT_EQ(m_minimap->GetPlaces().size(), 2u);
    EXPECT_STREQ(m_minimap->GetPlaces()[1].label, "The pond");
    EXPECT_EQ(m_minimap->GetPlaces()[1].markerRow, 42);
    m_minimap->LoadMinimapData(7);  // no such file
    EXPECT_EQ(m_minimap->GetPlaces().size(), 2u);
    EXPECT_TRUE(m_minimap->IsLoaded());
    m_minimap->FreeImages();
    EXPECT_FALSE(m_minimap->IsLoaded());
    // The same file followed by more bytes than any minimap file holds is
    // refused before it is read.
    std::vector<uint8_t> oversized;
    ASSERT_TRUE(plat::ReadWholeFile(m_files.Path() + "/0001.DMM", oversized));
    oversized.resize(MINIMAP_MAX_FILE_BYTES + 1, 0);
    m_files.WriteFile("0008.DMM", oversized);
    m_minimap->LoadMinimapData(8);
    EXPECT_FALSE(m_minimap->IsLoaded());

    // A label fills its 41 bytes without an end: the first 40 are kept.
    std::vector<uint8_t> bytes = {1};
    CByteWriter w;
    for (int i = 0; i < 4; ++i) w.U16(uint16_t(i));
    bytes.insert(bytes.end(), w.Data().begin(), w.Data().end());
    bytes.insert(bytes.end(), 41, 'x');
    bytes.insert(bytes.end(), {0, 0, 0, 0, 3});
    CMemorySource src(bytes.data(), bytes.size());
    std::vector<MinimapPlace> places;
    ASSERT_TRUE(ReadMinimapPlaces(src, places));
    EXPECT_EQ(std::string(places[0].label), std::string(40, 'x'));
    EXPECT_EQ(places[0].markerRow, 3);
    // A count the bytes do not hold is refused.
    bytes[0] = 2;
    CMemorySource shorter(bytes.data(), bytes.size());
    EXPECT_FALSE(ReadMinimapPlaces(shorter, places));
}

TEST_F(MinimapTest, TheLargeLayoutFitsThePictureUpToItsCap) {
    struct Case {
        const char* what;
        int w, h;
        int32_t expectedW, expectedH;
    } cases[] = {
        {"a small picture", 52, 27, 62, 37},
        {"a picture larger than the cap", 800, 600, 720, 540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMinimap(
            2, "plate 4 4 000000\nmap " + std::to_string(c.w) + " " + std::to_string(c.h) + " 204060\n");
        m_minimap->LoadMinimapData(2);
        m_minimap->CycleState();  // small -> large
        EXPECT_EQ(m_minimap->GetSizeState(), MINIMAP_LARGE);
        EXPECT_EQ(m_minimap->GetW(), c.expectedW);
        EXPECT_EQ(m_minimap->GetH(), c.expectedH);
        m_minimap->CycleState();
        m_minimap->CycleState();
    }
}

TEST_F(MinimapTest, TheSizeCyclesAndTheOptionFollows) {
    m_minimap->LoadMinimapData(1);
    struct Step {
        int32_t state;
        bool shown;
    } steps[] = {{MINIMAP_LARGE, true}, {MINIMAP_HIDDEN, false}, {MINIMAP_SMALL, true}};
    for (const Step& s : steps) {
        m_minimap->CycleState();
        EXPECT_EQ(m_minimap->GetSizeState(), s.state);
        EXPECT_EQ(m_minimap->IsVisibleInTree(), s.shown);
        EXPECT_EQ(g_options.GetByte(OPT_MINIMAP_SHOWN), s.shown ? 1 : 0);
    }
    // Back from hidden: the small layout in the corner.
    EXPECT_EQ(m_minimap->GetX(), 800 - MINIMAP_SMALL_W);
    EXPECT_EQ(m_minimap->GetY(), 600 - MINIMAP_SMALL_H);
    // The size button through the input queue: large, then small again.
    ClickOn(m_minimap->GetToggleButton());
    EXPECT_EQ(m_minimap->GetSizeState(), MINIMAP_LARGE);
    ClickOn(m_minimap->GetToggleButton());
    EXPECT_EQ(m_minimap->GetSizeState(), MINIMAP_SMALL);
    EXPECT_TRUE(m_minimap->IsSmall());
}

// The option window's minimap line shows or hides the window as the size
// key does: the key's next press goes on from what the player sees.
TEST_F(MinimapTest, TheOptionLineAndTheSizeKeyAgree) {
    m_minimap->LoadMinimapData(1);
    auto* options = m_driver->Add(new COptionWindow);
    options->SetPosition(100, 50);
    options->Show();
    options->SetActive(true, false);
    m_driver->Frame();
    CBaseWindow* on = options->GetBox(0, 15);
    CBaseWindow* off = options->GetBox(0, 16);
    // Small, then off by the option: the key shows it small again.
    ClickOn(off);
    ASSERT_FALSE(m_minimap->IsVisibleInTree());
    m_minimap->CycleState();
    EXPECT_TRUE(m_minimap->IsVisibleInTree());
    EXPECT_EQ(m_minimap->GetSizeState(), MINIMAP_SMALL);
    EXPECT_TRUE(m_minimap->IsSmall());
    // Hidden by the key, then on by the option (small): the key makes it large.
    m_minimap->CycleState();
    m_minimap->CycleState();
    ASSERT_FALSE(m_minimap->IsVisibleInTree());
    ClickOn(on);
    ASSERT_TRUE(m_minimap->IsVisibleInTree());
    EXPECT_EQ(m_minimap->GetSizeState(), MINIMAP_SMALL);
    m_minimap->CycleState();
    EXPECT_EQ(m_minimap->GetSizeState(), MINIMAP_LARGE);
    EXPECT_FALSE(m_minimap->IsSmall());
}

TEST_F(MinimapTest, TheLabelIsTheLastMarkerDrawnUnderTheMouse) {
    // A place right on the player (its marker row 42), and one whose row the
    // marker table does not have.
    WriteMinimap(3,
                 "place 12 12 12 12 42 \"Under you\"\nplace 2 2 2 2 200 \"Nowhere\"\n"
                 "plate 4 4 000000\nmap 52 27 204060\n");
    m_minimap->LoadMinimapData(3);
    const int32_t cx = m_minimap->GetX() + m_minimap->GetW() / 2,
                  cy = m_minimap->GetY() + m_minimap->GetH() / 2;
    m_driver->MoveTo(cx, cy);
    m_driver->Frame();
    ASSERT_TRUE(m_minimap->Draw());
    EXPECT_EQ(m_minimap->GetLabel(), "Ardent");  // the player's own marker is drawn last
    // Over the unknown row's point: nothing is named.
    const MinimapPoint p = MapToMinimap(12, 12, 26), q = MapToMinimap(2, 2, 26);
    m_driver->MoveTo(cx - p.mx + q.mx, cy - p.my + q.my);
    m_driver->Frame();
    ASSERT_TRUE(m_minimap->Draw());
    EXPECT_EQ(m_minimap->GetLabel(), "");
}

TEST_F(MinimapTest, TheServersMarksAndTheMapsReleaseArriveThroughItsQueue) {
    m_minimap->LoadMinimapData(1);
    auto marks = std::make_unique<CMinimapMarksMsg>();
    marks->m_marks.resize(2);
    std::snprintf(marks->m_marks[0].m_name, sizeof marks->m_marks[0].m_name, "Ann");
    marks->m_marks[0].m_x = 40;
    marks->m_marks[0].m_y = 44;
    marks->m_marks[0].m_a = 1;
    std::snprintf(marks->m_marks[1].m_name, sizeof marks->m_marks[1].m_name, "Bob");
    ASSERT_TRUE(PostMessageTo(0, m_minimap, 0, MSG_MINIMAP_MARKS, std::move(marks), nullptr));
    m_driver->Frame();
    const auto& participants = m_minimap->GetParticipants();
    ASSERT_EQ(participants.size(), 2u);
    EXPECT_STREQ(participants[0].name, "Ann");
    EXPECT_EQ(participants[0].x, 40u);
    EXPECT_EQ(participants[0].y, 44u);
    EXPECT_EQ(participants[0].type, 1);
    EXPECT_STREQ(participants[1].name, "Bob");
    // A shorter list replaces the table.
    marks = std::make_unique<CMinimapMarksMsg>();
    marks->m_marks.resize(1);
    ASSERT_TRUE(PostMessageTo(0, m_minimap, 0, MSG_MINIMAP_MARKS, std::move(marks), nullptr));
    m_driver->Frame();
    EXPECT_EQ(m_minimap->GetParticipants().size(), 1u);
    // The map is released: the pictures go, the queue is left empty.
    ASSERT_TRUE(m_minimap->IsLoaded());
    ASSERT_TRUE(PostMessageTo(0, m_minimap, 0, mapwin::kMapReleasedEvent, nullptr, nullptr));
    m_driver->Frame();
    EXPECT_FALSE(m_minimap->IsLoaded());
    EXPECT_EQ(m_minimap->GetPort()->Messages().Count(), 0);
}

TEST_F(MinimapTest, SmallAndLargePictures) {
    m_minimap->LoadMinimapData(1);
    for (const char* golden : {"demo_minimap_small", "demo_minimap_large"}) {
        SCOPED_TRACE(golden);
        Frame()->FillSurface(demoart::kBackground, nullptr);
        ASSERT_TRUE(m_minimap->Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + golden + ".png"));
        m_minimap->CycleState();
    }
}

TEST_F(MinimapTest, AMarkerAcrossTheEdgeIsCutThereNotLeftOut) {
    // A place in the map's corner; the player so far off that its point falls
    // one pixel left of the window, half its marker over the inner rectangle.
    WriteMinimap(3, "place 0 0 0 0 42 \"Corner\"\nplate 4 4 000000\nmap 52 27 204060\n");
    m_minimap->LoadMinimapData(3);
    const int32_t x = m_minimap->GetX(), y = m_minimap->GetY(), w = m_minimap->GetW(), h = m_minimap->GetH();
    const int32_t tiles = w / 2 + 1;
    m_player->SetPosition(tiles / 2 * 96, (tiles - tiles / 2) * 48, 0);
    const auto draw = [&] {
        Frame()->FillSurface(demoart::kBackground, nullptr);
        EXPECT_TRUE(m_minimap->Draw());
        return Picture();
    };
    const qmtest::RgbImage with = draw();
    WriteMinimap(3, "plate 4 4 000000\nmap 52 27 204060\n");
    m_minimap->LoadMinimapData(3);
    const qmtest::RgbImage without = draw();
    // Inside the inner rectangle the marker's right half shows; on the frame
    // line and left of the window nothing of it does.
    EXPECT_NE(qmtest::PartOf(with, x + 1, y + 1, 8, h - 2), qmtest::PartOf(without, x + 1, y + 1, 8, h - 2));
    EXPECT_EQ(qmtest::PartOf(with, x - 8, y, 9, h), qmtest::PartOf(without, x - 8, y, 9, h));
}

}  // namespace
