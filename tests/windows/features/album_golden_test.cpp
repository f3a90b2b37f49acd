// The album's windows drawn on the demo data (their animations and texture
// sheets built with our tools from demo/pack, text table 14 as the demo
// holds it) and compared with the stored pictures; QM_REFRESH_GOLDEN=1
// rewrites them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "graphics/dib.h"
#include "platform/bmp_file.h"
#include "tests/windows/features/feature_golden.h"
#include "windows/features/album_picture.h"
#include "windows/features/album_store.h"
#include "windows/features/album_view_window.h"

namespace {

class AlbumGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        for (const char* ani : {"5500", "5501"}) {
            const auto run =
                qmtest::RunTool(RunAniTool, {"write", featuregolden::Pack() + "DAC/" + ani + ".z5a.txt",
                                             m_dir.Path() + "/" + ani + ".z5a"});
            ASSERT_EQ(run.status, 0) << ani << ": " << run.err;
        }
        for (const char* sheet : {"1550", "1551"}) {
            const std::string bmp = m_work.Path() + "/drawn.bmp";
            const std::string tex = featuregolden::Pack() + "TEX/" + sheet;
            auto run = qmtest::RunTool(RunImageTool, {"draw", bmp, tex + ".DTX.ZIP.draw.txt"});
            ASSERT_EQ(run.status, 0) << sheet << ": " << run.err;
            run = qmtest::RunTool(
                RunImageTool, {"dtx", m_dir.Path() + "/" + sheet + ".DTX", bmp, tex + ".DTX.ZIP.units.txt"});
            ASSERT_EQ(run.status, 0) << sheet << ": " << run.err;
        }
        std::strcpy(g_currentCharName, "Hero");
        std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
        std::strcpy(reinterpret_cast<char*>(g_options.m_block + OPT_TEXT_2), "Sample");
    }
    void TearDown() override {
        std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
        g_currentCharName[0] = 0;
        FeatureGoldenFixture::TearDown();
    }
    // Stores a picture of stripes and a square under the name in the player's album.
    void StorePicture(const std::string& name, int width, int height) {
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
        std::filesystem::create_directories(m_work.Path() + "/Album");
        CAlbumStore store;
        store.ScanIndexFiles();
        CAlbumEntry record;
        record.m_pictureSize = uint32_t(bytes.size());
        ASSERT_TRUE(store.WritePicture(store.OwnFolder(), name, record, bytes.data(), record.m_pictureSize));
        ASSERT_TRUE(store.SaveIndexFile());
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

}  // namespace
