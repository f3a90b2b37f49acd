// The album's windows drawn on the demo data (their animations and texture
// sheets built with our tools from demo/pack, text table 14 as the demo
// holds it) and compared with the stored pictures; QM_REFRESH_GOLDEN=1
// rewrites them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "core/main_mgr.h"
#include "data/data_table_writer.h"
#include "graphics/dib.h"
#include "platform/bmp_file.h"
#include "platform/keyboard.h"
#include "platform/local_time.h"
#include "platform/raster/surface.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_driver.h"
#include "tests/windows/features/feature_fixture.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/edit_box.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "windows/features/album_deco_window.h"
#include "windows/features/album_edit_window.h"
#include "windows/features/album_font_window.h"
#include "windows/features/album_picture.h"
#include "windows/features/album_store.h"
#include "windows/features/album_view_window.h"

namespace {

// The game scene as the album windows see it.
struct AlbumScene : CBaseObject, IAlbumScene {
    int32_t mode = 3;
    void SetAlbumMode(int32_t m) override { mode = m; }
    int32_t GetAlbumMode() const override { return mode; }
};

class AlbumGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        demoart::LinkDemoArt(m_dir.Path(),
                             {"5500", "5501", "5502", "5503", "1550", "1551", "1552", "1553", "1554"});
        std::strcpy(g_currentCharName, "Hero");
        std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
        std::strcpy(reinterpret_cast<char*>(g_options.m_block + OPT_TEXT_2), "Sample");
    }
    void TearDown() override {
        std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
        g_currentCharName[0] = 0;
        FeatureGoldenFixture::TearDown();
    }
    // Stores a picture of stripes and a square under the name in the
    // player's album, or in the folder given.
    void StorePicture(const std::string& name, int width, int height, const std::string& folder = "",
                      const std::string& description = "") {
        plat::RgbPicture picture;
        picture.width = width;
        picture.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool square =
                    x > width / 3 && x < 2 * width / 3 && y > height / 3 && y < 2 * height / 3;
                picture.pixels.push_back(square ? 0xF0C040u
                                                : ((x / 20 + y / 20) % 2 ? 0x3870B0u : 0x80B8E0u));
            }
        const std::vector<uint8_t> bytes = plat::EncodeBmp(picture);
        if (width > ALBUM_PAGE_MAX_WIDTH) {
            EXPECT_TRUE(qmtest::MatchesFuzzSeed("album_picture", "wide", bytes));
        }
        std::filesystem::create_directories(m_work.Path() + "/Album");
        CAlbumStore store;
        store.ScanIndexFiles();
        CAlbumEntry record;
        record.m_description = description;
        record.m_pictureSize = uint32_t(bytes.size());
        ASSERT_TRUE(store.WritePicture(folder.empty() ? store.OwnFolder() : folder, name, record,
                                       bytes.data(), record.m_pictureSize));
        ASSERT_TRUE(store.SaveIndexFile());
    }
    // The demo's frame and stamp tables in the data folder.
    void WriteDecoTables() {
        WriteTable(ALBUM_FRAME_TABLE, featuregolden::DemoTable("0125.Z5D.txt"));
        WriteTable(ALBUM_STAMP_TABLE, featuregolden::DemoTable("0126.Z5D.txt"));
    }
    bool Golden(const char* name) {
        return qmtest::MatchesGolden(Picture(),
                                     std::string("tests/windows/golden/demo_album_") + name + ".png");
    }
    uint16_t At(int x, int y) { return Frame()->Surface()->Pixels().At(x, y); }
};

TEST_F(AlbumGoldenTest, ViewWithAPictureAndOneWiderThanTheArea) {
    StorePicture("QM_Album_2026-12-12_01-00-00.bmp", 400, 300);
    StorePicture("QM_Album_2026-12-12_01-00-01.bmp", 200, 100);
    CPetAlbumViewWindow view;
    view.Show();
    view.SetPosition(24, 20);
    ASSERT_EQ(view.GetPictureCount(), 2);
    ASSERT_TRUE(view.Draw());
    ASSERT_NE(view.GetPicture(), nullptr);
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_album_view.png"));

    // A picture wider than the area is clipped to it: the columns beside the
    // area keep what the window drew there.
    const int left = 24 + ALBUM_VIEW_AREA_X, right = left + ALBUM_PAGE_MAX_WIDTH - 1;
    const int middle = 20 + ALBUM_VIEW_AREA_Y + ALBUM_PAGE_MAX_HEIGHT / 2;
    const uint16_t outsideLeft = At(left - 1, middle), outsideRight = At(right + 1, middle);
    StorePicture("QM_Album_2026-12-12_01-00-02.bmp", 700, 100);
    view.GetStore()->ScanIndexFiles();
    view.OpenAlbum(view.GetStore()->OwnFolder());
    ASSERT_TRUE(view.StepPicture(2));
    Frame()->FillSurface(featuregolden::kBackground, nullptr);
    ASSERT_TRUE(view.Draw());
    ASSERT_NE(view.GetPicture(), nullptr);
    EXPECT_EQ(view.GetPicture()->GetWidth(), 700);
    EXPECT_EQ(At(left - 1, middle), outsideLeft);
    EXPECT_EQ(At(right + 1, middle), outsideRight);
    const uint16_t stripes[2] = {0x3B96, 0x85DC};  // the picture's two stripe colours in 5-6-5
    for (int x : {left, right}) {
        const uint16_t p = At(x, middle);
        EXPECT_TRUE(p == stripes[0] || p == stripes[1]) << x << ": " << std::hex << p;
    }
}

TEST_F(AlbumGoldenTest, EditingAPageWithTextAndAFrameAndSavingIt) {
    WriteDecoTables();
    qmtest::WindowDriver driver;
    auto* view = driver.Add(new CPetAlbumViewWindow);
    auto* edit = driver.Add(new CPetAlbumEditWindow);
    CPetAlbumFontWindow* font = edit->GetFontWindow();
    CPetAlbumDecoWindow* deco = edit->GetDecoWindow();
    ASSERT_EQ(deco->Frames().size(), 2u);
    ASSERT_EQ(deco->StampCount(), 2u);

    // The field as the scene captures it: stripes and a square.
    plat::raster::Surface field(800, 600, plat::raster::PixelFormat::kRgb565);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            field.At(x, y) =
                (x > 300 && x < 420 && y > 250 && y < 330) ? 0xFE60 : ((x / 16) % 2 ? 0x3B96 : 0x85DC);
    edit->OpenCapturedPicture(field, 213, 163, 374, 274);
    edit->Show();

    // The font window with a text typed over the picture.
    edit->SetMode(ALBUM_EDIT_TEXT);
    CEditBox* box = font->GetTextBox();
    box->SetText("Hello from the field");
    // Red: the red bar at its right end, blue half way.
    font->SetComponentAt(0, font->GetX() + 27 + 110);
    font->SetComponentAt(2, font->GetX() + 27 + 55);
    ASSERT_EQ(font->GetColour(), 0x7F00FFu);
    edit->Update();
    ASSERT_TRUE(edit->Draw());
    EXPECT_TRUE(Golden("font"));
    // Too long for the picture: its last characters go, a double-byte one whole.
    font->SetPictureWidth(30);
    box->SetText("ab\x82\xa0\x82\xa0\x82\xa0\x82\xa0");
    ASSERT_TRUE(edit->Draw());
    EXPECT_LE(font->TextWidth(), 30);
    const std::string kept = box->GetCurrentText();
    EXPECT_LT(kept.size(), 10u);
    EXPECT_EQ(kept.size() % 2, 0u) << "no half character";
    font->SetPictureWidth(374);
    box->SetText("Hello from the field");
    edit->Update();
    edit->CommitText();
    edit->Draw();
    EXPECT_EQ(edit->GetMode(), ALBUM_EDIT_IDLE);
    EXPECT_STREQ(box->GetText(), "") << "baked and emptied";

    // The deco window on each tab; the golden frame chosen with margins.
    edit->SetMode(ALBUM_EDIT_DECO);
    deco->SetTarget(374, 274, 0, 0, nullptr, edit->GetPictureX(), edit->GetPictureY());
    const char* tabs[3] = {"deco_blank", "deco_frames", "deco_stamps"};
    for (int tab = 0; tab < 3; ++tab) {
        deco->SetTab(tab);
        deco->SetMargins(tab == 0 ? 40 : 12, 12);
        if (tab == 2) deco->OnControlEvent(0, deco->GetX() + 100, deco->GetY() + 108 + 20, nullptr);
        deco->Update();
        Frame()->FillSurface(featuregolden::kBackground, nullptr);
        ASSERT_TRUE(edit->Draw());
        EXPECT_TRUE(Golden(tabs[tab])) << tabs[tab];
    }
    // The placed stamp is dragged only as far as the picture's corner.
    ASSERT_EQ(deco->GetStamp(), 0);
    const int32_t sx = deco->GetStampX(), sy = deco->GetStampY();
    EXPECT_EQ(sx, edit->GetPictureX() + 374 / 2);
    driver.Press(0, sx, sy);
    driver.Frame();
    driver.MoveTo(sx - 1000, sy - 1000);
    driver.Frame();
    driver.Release(0, 0, 0);
    driver.Frame();
    EXPECT_EQ(deco->GetStampX(), edit->GetPictureX() + 20) << "its left edge on the picture's";
    EXPECT_EQ(deco->GetStampY(), edit->GetPictureY() + 20);
    const AlbumDecoFrame* gold = deco->Frames()[1].get();
    EXPECT_EQ(gold->GetTopThickness(), 16) << "the ornament's minimum";
    EXPECT_EQ(gold->GetLeftThickness(), 16);
    edit->ApplyDecoration(12, 12, gold);
    Frame()->FillSurface(featuregolden::kBackground, nullptr);
    ASSERT_TRUE(edit->Draw());
    EXPECT_TRUE(Golden("edit"));

    // Saved: the page and its thumbnail in the player's album, which the view reads back.
    plat::ScopedLocalTime now({2026, 12, 12, 1, 2, 3, 0});
    const uint32_t pageWidth = edit->GetPageWidth(), pageHeight = edit->GetPageHeight();
    EXPECT_EQ(pageWidth, 374u + 24u + 32u);
    edit->SetMode(ALBUM_EDIT_SAVE);
    EXPECT_FALSE(edit->Draw());
    EXPECT_FALSE(edit->IsDrawOn()) << "closed once saved";
    const std::string folder = m_work.Path() + "/Album/Hero@Sample/";
    EXPECT_TRUE(std::filesystem::exists(folder + "QM_Album_2026-12-12_01-02-03.bmp"));
    EXPECT_EQ(std::filesystem::file_size(folder + "QM_Album_2026-12-12_01-02-03.bmp.thumb.bmp"), 51130u);
    ASSERT_EQ(view->GetPictureCount(), 1);
    view->LoadCurrentPicture();
    ASSERT_NE(view->GetPicture(), nullptr);
    EXPECT_EQ(uint32_t(view->GetPicture()->GetWidth()), pageWidth);
    EXPECT_EQ(uint32_t(view->GetPicture()->GetHeight()), pageHeight);

    // A second page in the same second takes the next one.
    edit->OpenCapturedPicture(field, 0, 0, 100, 80);
    edit->Show();
    edit->SetMode(ALBUM_EDIT_SAVE);
    edit->Draw();
    EXPECT_TRUE(std::filesystem::exists(folder + "QM_Album_2026-12-12_01-02-04.bmp"));
    ASSERT_EQ(view->GetPictureCount(), 2);

    // A page that cannot be written: a box says so and the page stays open.
    view->LoadCurrentPicture();
    ASSERT_TRUE(edit->OpenStoredPicture(*view->GetPicture(), "Hero@Sample", view->GetPictureNames()[0]));
    edit->Show();
    std::filesystem::rename(folder, m_work.Path() + "/moved");
    { std::ofstream(m_work.Path() + "/Album/Hero@Sample") << "not a folder"; }
    edit->SetMode(ALBUM_EDIT_SAVE);
    edit->Draw();
    EXPECT_TRUE(edit->IsDrawOn());
    EXPECT_TRUE(edit->HasPicture());
    ASSERT_NE(edit->GetSaveFailedBox(), nullptr);
    EXPECT_TRUE(edit->GetSaveFailedBox()->IsVisibleInTree());
    driver.Mgr().DeleteAllChildren();
}

TEST_F(AlbumGoldenTest, AStoredPictureSavedAgainKeepsItsNameAndFolder) {
    // Another player's picture, with a description of its own.
    const std::string other = "Mira@Elsewhere", name = "QM_Album_2026-12-12_01-00-00.bmp";
    StorePicture(name, 200, 100, other, "by the pond");
    qmtest::WindowDriver driver;
    driver.DrawFrames(true);
    auto* view = driver.Add(new CPetAlbumViewWindow);
    auto* edit = driver.Add(new CPetAlbumEditWindow);
    view->Show();
    ASSERT_TRUE(view->OpenAlbum(other));
    plat::ScopedLocalTime now({2026, 12, 12, 2, 0, 0, 0});
    const std::string album = m_work.Path() + "/Album/";
    // Saved twice, each time with margins round the page stored before: the
    // same name and folder, the picture and its thumbnail replaced, the
    // record's description kept.
    int width = 200, height = 100;
    for (int save = 0; save < 2; ++save) {
        featuretest::ClickControl(driver, view->GetControl("ALBUM_VIEW_EDIT_BUTTON"));
        ASSERT_TRUE(edit->IsDrawOn());
        ASSERT_TRUE(edit->HasPictureName());
        edit->ApplyDecoration(uint16_t(10 + save), 5, nullptr);
        featuretest::ClickControl(driver, edit->GetControl("ALBUM_DECO_OK_BUTTON"));
        EXPECT_FALSE(edit->IsDrawOn()) << "closed once saved";
        std::vector<std::string> names;
        view->GetStore()->ListEntries(other, names);
        EXPECT_EQ(names, std::vector<std::string>{name});
        width += 2 * (10 + save);
        height += 10;
        const int row = (3 * width + 3) / 4 * 4;
        EXPECT_EQ(std::filesystem::file_size(album + other + "/" + name), uintmax_t(54 + row * height))
            << save;
        EXPECT_EQ(std::filesystem::file_size(album + other + "/" + name + ".thumb.bmp"), 51130u);
        CAlbumEntry entry;
        ASSERT_TRUE(view->GetStore()->GetEntry(other, name, entry));
        EXPECT_EQ(entry.m_description, "by the pond");
        EXPECT_EQ(view->GetAlbum(), other);
        ASSERT_EQ(view->GetPictureCount(), 1);
        view->LoadCurrentPicture();
        ASSERT_NE(view->GetPicture(), nullptr) << "the index records the new page";
        EXPECT_EQ(view->GetPicture()->GetWidth(), width);
        EXPECT_EQ(view->GetPicture()->GetHeight(), height);
    }
    EXPECT_FALSE(std::filesystem::exists(album + "Hero@Sample")) << "nothing in the player's own album";

    // A captured picture is always new: a time-stamped name in the player's
    // album; the scene leaves its album mode once the page is saved.
    AlbumScene scene;
    scene.SetKindId(0);
    CMainMgr main;
    main.AddChild(&scene);
    g_pMainMgr = &main;
    plat::raster::Surface field(800, 600, plat::raster::PixelFormat::kRgb565);
    auto saveCaptured = [&] {
        edit->OpenCapturedPicture(field, 0, 0, 100, 80);
        edit->Show();
        driver.Mgr().BringToFront(edit);
        scene.mode = 3;
        featuretest::ClickControl(driver, edit->GetControl("ALBUM_DECO_OK_BUTTON"));
    };
    saveCaptured();
    EXPECT_TRUE(std::filesystem::exists(album + "Hero@Sample/QM_Album_2026-12-12_02-00-00.bmp"));
    EXPECT_EQ(view->GetAlbum(), "Hero@Sample");
    EXPECT_EQ(scene.mode, 0);
    // The next page's thumbnail cannot be written (a folder in its place): the
    // page is not kept and the index does not name it.
    const std::string next = album + "Hero@Sample/QM_Album_2026-12-12_02-00-01.bmp";
    const std::string index = qmtest::ReadTextFile(album + "Hero@Sample/index.dat");
    std::filesystem::create_directory(next + ".thumb.bmp");
    saveCaptured();
    EXPECT_TRUE(edit->IsDrawOn());
    ASSERT_NE(edit->GetSaveFailedBox(), nullptr);
    EXPECT_TRUE(edit->GetSaveFailedBox()->IsVisibleInTree());
    EXPECT_FALSE(std::filesystem::exists(next));
    EXPECT_EQ(qmtest::ReadTextFile(album + "Hero@Sample/index.dat"), index);
    EXPECT_EQ(view->GetPictureCount(), 1);
    edit->Hide();
    std::filesystem::remove(next + ".thumb.bmp");
    // Another album's index cannot be written: the page is stored, yet the
    // save says it failed; saving again writes over that page, no second copy.
    std::filesystem::rename(album + other, m_work.Path() + "/other-moved");
    { std::ofstream(album + other) << "not a folder"; }
    saveCaptured();
    EXPECT_TRUE(edit->GetSaveFailedBox()->IsVisibleInTree());
    EXPECT_TRUE(std::filesystem::exists(next));
    featuretest::ClickControl(driver, edit->GetControl("ALBUM_DECO_OK_BUTTON"));
    EXPECT_FALSE(std::filesystem::exists(album + "Hero@Sample/QM_Album_2026-12-12_02-00-02.bmp"));
    std::vector<std::string> own;
    view->GetStore()->ListEntries("Hero@Sample", own);
    EXPECT_EQ(own.size(), 2u);
    edit->Hide();
    std::filesystem::remove(album + other);
    std::filesystem::rename(m_work.Path() + "/other-moved", album + other);
    // One that cannot be written stays open, and so does the scene's editing.
    std::filesystem::rename(album + "Hero@Sample", m_work.Path() + "/moved");
    { std::ofstream(album + "Hero@Sample") << "not a folder"; }
    saveCaptured();
    EXPECT_TRUE(edit->IsDrawOn());
    EXPECT_TRUE(edit->HasPicture());
    EXPECT_EQ(scene.mode, 3);
    // The scene now draws, updates and hands input to the page alone: the
    // box that tells so is the page's own, Enter through the page answers
    // it, and the page stays. Hidden with the page, it comes back with the
    // next failure.
    CMessageBox* failed = edit->GetSaveFailedBox();
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->IsVisibleInTree());
    EXPECT_EQ(driver.Mgr().FindWindowByName(MESSAGE_BOX_NAME), nullptr) << "no box beside the page";
    driver.Key(0x1C, plat::VK_RETURN);
    driver.Deliver();
    driver.Input().Update();
    edit->ProcessInput();
    EXPECT_FALSE(failed->IsVisibleInTree());
    EXPECT_TRUE(edit->IsDrawOn());
    edit->Hide();
    saveCaptured();
    EXPECT_EQ(edit->GetSaveFailedBox(), failed);
    EXPECT_TRUE(failed->IsVisibleInTree());
    edit->Hide();
    EXPECT_FALSE(failed->IsDrawOn()) << "not shown again with the next page";
    main.DetachChild(&scene);
    g_pMainMgr = nullptr;
    driver.Mgr().DeleteAllChildren();
}

}  // namespace
