// Golden pictures of the full-screen effects, the trails and the field's
// weather and life on an 800 x 600 screen at fixed times, over the demo
// field as the program shows it (demo_field.png, a frame of the sample
// field), with the program's rand seeded: the zoom and the ripple half way,
// the shatter after ten frames, the demo's swing trail (built by qmmodel,
// its texture drawn by qmimage) at three times and mirrored, a ribbon,
// frames of rain and snow, and the demo's clouds and flying creatures; and
// the demo's falling leaves lying on the map as the view scrolls.
// QM_REFRESH_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/ani_services.h"
#include "core/config.h"
#include "effects/ambient/map_life.h"
#include "effects/ambient/weather_effects.h"
#include "effects/screen/screen_grid_effect.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "effects/trails/mtd_trail.h"
#include "effects/trails/particle_mgr.h"
#include "platform/font.h"
#include "tests/support/golden_image.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tests/ui/demo_art_build.h"
#include "tests/ui/ui_picture_fixture.h"
#include "tools/qmimage/image_tool.h"
#include "tools/qmmodel/model_tool.h"
#include "tools/qmmodel/trails/mtd_kind.h"
#include "world/map/map.h"

namespace {

namespace rs = plat::raster;

constexpr uint32_t kDemoTrail = 46;
// The trail's texture is looked up by an upper-cased path: a folder of the
// working folder whose name is upper case already.
constexpr const char* kBitmapFolder = "FX_GOLDEN_BMP";

struct PlayNames : IAniNameLookup {
    uint32_t FindAniByName(const char* name) override { return ::FindAniByName(name); }
};

class EffectGoldensTest : public UiPictureFixture {
protected:
    void SetUp() override {
        UiPictureFixture::SetUp();
        std::srand(5);
        BringUpAnimations(m_freetype);
        ASSERT_TRUE(qmtest::ReadPng(qmtest::SourceDir() + "/tests/effects/demo_field.png", &m_field));
        ASSERT_EQ(m_field.width, 800);
        ASSERT_EQ(m_field.height, 600);
        m_oldTrails = g_config.m_folders[FOLDER_3DOBJECT];
        m_oldBitmaps = g_config.m_folders[FOLDER_BITMAP];
    }
    void TearDown() override {
        g_config.m_folders[FOLDER_3DOBJECT] = m_oldTrails;
        g_config.m_folders[FOLDER_BITMAP] = m_oldBitmaps;
        std::filesystem::remove_all(kBitmapFolder);
        UiPictureFixture::TearDown();
    }
    // The demo field in the screen's 5-6-5 pixels.
    void Field() {
        rs::Surface& s = Target();
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint8_t* p = &m_field.rgb[(size_t(y) * 800 + size_t(x)) * 3];
                s.Row(y)[x] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
            }
    }
    void Black() { rs::Fill(Target(), Target().Bounds(), 0); }
    // The demo's falling leaves (animation 4691) to play.
    void LinkDemoLeaves() {
        demoart::LinkDemoArt(m_dir.Path(), {"4691", "1460"});
        StartPlay(demoart::DemoTable("0002.Z5D.txt"));
    }
    ::testing::AssertionResult Matches(const char* name) {
        return qmtest::MatchesGolden(qmtest::ToRgb(Target(), 800, 600),
                                     std::string("tests/effects/golden/") + name + ".png");
    }

    plat::FreeTypeFontBackend m_freetype;
    qmtest::RgbImage m_field;
    std::string m_oldTrails, m_oldBitmaps;
};

TEST_F(EffectGoldensTest, TheZoomHalfWay) {
    CScreenSurfaceEffect zoom;
    zoom.Create();
    zoom.Start(0, 1000, 400, 300, 1.5f);
    Field();
    m_clock.Advance(500);
    zoom.Draw();
    EXPECT_TRUE(Matches("zoom_half"));
}

TEST_F(EffectGoldensTest, TheRippleHalfWay) {
    CScreenGridEffect ripple;
    ripple.Create();
    ASSERT_TRUE(ripple.Start(1, 1000, 6, 1, 0.5f));
    Field();
    ripple.Draw();  // captures
    m_clock.Advance(500);
    Black();
    ripple.Draw();
    EXPECT_TRUE(Matches("ripple_half"));
}

TEST_F(EffectGoldensTest, TheShatterAfterTenFrames) {
    CScreenTextureEffect shatter;
    shatter.Create();
    Field();
    shatter.Restart();
    m_clock.Advance(330);
    shatter.Update();
    Black();
    shatter.Draw();
    EXPECT_TRUE(Matches("shatter_10"));
}

// The demo's swing trail as the program loads it: the file and its texture
// built from the demo's sources, read through the trail cache.
TEST_F(EffectGoldensTest, TheDemoSwingTrailAtThreeTimesAndMirrored) {
    AddMtdModelKind();
    const std::string source = qmtest::SourceDir() + "/demo/";
    auto run = qmtest::RunTool(RunModelTool,
                               {"build", source + "pack/3DOBJECT/0046.MTD.txt", m_dir.Path() + "/0046.MTD"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::filesystem::create_directories(kBitmapFolder);
    run = qmtest::RunTool(RunImageTool, {"draw", std::string(kBitmapFolder) + "/SWING46.BMP",
                                         source + "media/BMP/SWING46.BMP.draw.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    g_config.m_folders[FOLDER_3DOBJECT] = m_dir.Path();
    g_config.m_folders[FOLDER_BITMAP] = kBitmapFolder;
    qmtest::TableBuilder addressModes(0, 3);
    WriteTable(127, addressModes.Layout());
    CMtdTrailCache cache;
    CMtdTrail* trail = cache.Get(kDemoTrail);
    ASSERT_TRUE(trail);
    EXPECT_NE(trail->Texture(), 0u) << "the trail's texture";
    EXPECT_EQ(trail->GetDuration(), 260u);
    Field();
    // Three characters swinging: early, in the middle and near the end; a
    // fourth facing the other way, mirrored about its own x.
    trail->Draw(60, 200, 420, false, 200);
    trail->Draw(120, 400, 420, false, 400);
    trail->Draw(200, 600, 420, false, 600);
    trail->Draw(120, 400, 540, true, 400);
    EXPECT_TRUE(Matches("swing_trail"));
    cache.Release(trail);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(EffectGoldensTest, ARibbon) {
    struct AniField : IAniField {
        const CIsoView* GetIsoView() override { return &view; }
        bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
        IsoPoint GetScrollPosition() override { return {}; }
        CIsoView view;
    } field;
    ScopedAniField scopedField{field};
    CParticleMgr mgr;
    mgr.Create();
    CAniObject owner;
    CParticleObject* p = mgr.CreateParticle(&owner, PARTICLE_RIBBON, 0x40A0FF, 10, 0, 500, 10.0f, 2.0f);
    for (int i = 0; i < 30; ++i) {
        m_clock.Advance(15);
        owner.m_screenX = 100 + i * 20;
        owner.m_screenY = 300 + int32_t(120.0 * std::sin(i * 0.3));
        p->Update();
    }
    Field();
    p->Draw();
    EXPECT_TRUE(Matches("ribbon"));
    mgr.Release();
}

TEST_F(EffectGoldensTest, RainAndSnowFrames) {
    CRainEffect rain;
    rain.Create();
    rain.SetIntensity(100, 100);
    for (int i = 0; i < 10; ++i) {
        m_clock.Advance(30);
        rain.Update();
    }
    Field();
    rain.Draw();
    EXPECT_TRUE(Matches("rain"));
    rain.Release();
    CSnowEffect snow;
    snow.Create();
    snow.SetIntensity(100, 100);
    for (int i = 0; i < 10; ++i) {
        m_clock.Advance(30);
        snow.Update();
    }
    Field();
    snow.Draw();
    EXPECT_TRUE(Matches("snow"));
}

// The demo's clouds (found by the name "Cloud" in table 2) and its flying
// creatures (animation 2735), their art built from the demo's sources.
TEST_F(EffectGoldensTest, TheDemoCloudsAndCreatures) {
    demoart::LinkDemoArt(m_dir.Path(), {"4600", "2735", "1460"});
    StartPlay(demoart::DemoTable("0002.Z5D.txt"));
    PlayNames names;
    ScopedAniNameLookup scopedNames{names};
    CMap map;
    g_pMap = &map;
    ScopedAniField scopedField{map};
    map.m_weatherKind = 0;
    CCloudEffect clouds;
    clouds.Create();
    clouds.Seed(3);
    // Each first spawn of a map lands on screen; five, a spawn's time apart.
    for (int i = 0; i < 5; ++i) {
        m_clock.Advance(10001);
        clouds.CreateClouds(true);
    }
    ASSERT_EQ(clouds.ActiveCount(), 5);
    CFlyingCreature::CreateArray(6);
    for (int i = 0; i < 20; ++i) {
        m_clock.Advance(33);
        clouds.Update();
        CFlyingCreature::UpdateAll();
    }
    Field();
    clouds.Draw();
    for (CFlyingCreature* c : CFlyingCreature::Array()) c->Draw();
    EXPECT_TRUE(Matches("clouds_creatures"));
    CFlyingCreature::FreeObjectArray();
    clouds.Release();
    g_pMap = nullptr;
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A map of falling objects (weather kind 5), and a fall at full strength
// from a seeded rand.
struct LeafMap {
    LeafMap() {
        g_pMap = &map;
        map.m_weatherKind = 5;
    }
    ~LeafMap() { g_pMap = nullptr; }
    static void Start(CFallingObjectEffect& leaves) {
        std::srand(9);
        leaves.Create();
        leaves.SetLevel(100, 100);
    }
    CMap map;
    ScopedAniField scopedField{map};
};

// The demo's falling leaves (animation 4691) lie on the map: two falls
// alike, the view scrolled 30 right and 18 down before the last step of the
// second, draw each leaf of the second that much left and up.
TEST_F(EffectGoldensTest, FallingLeavesStayOnTheMapAsTheViewScrolls) {
    LinkDemoLeaves();
    LeafMap field;
    CMap& map = field.map;
    std::vector<IsoPoint> drawnAt[2];
    for (int scrolled = 0; scrolled < 2; ++scrolled) {
        map.View().m_cameraX = map.View().m_cameraY = 0;
        CFallingObjectEffect leaves;
        LeafMap::Start(leaves);
        for (int i = 0; i < 3; ++i) {
            m_clock.Advance(CFallingObjectEffect::STEP_MS);
            leaves.Update();
        }
        if (scrolled) {
            map.View().m_cameraX = 30;
            map.View().m_cameraY = 18;
        }
        m_clock.Advance(CFallingObjectEffect::STEP_MS);
        leaves.Update();
        for (int32_t k = 0; k < CFallingObjectEffect::SLOTS; ++k)
            if (const CFallingObjectEffect::Slot& s = leaves.GetSlot(k); s.active && s.object)
                drawnAt[scrolled].push_back({s.object->m_screenX, s.object->m_screenY});
        leaves.Release();
    }
    ASSERT_FALSE(drawnAt[0].empty()) << "no leaf fell";
    ASSERT_EQ(drawnAt[0].size(), drawnAt[1].size());
    for (size_t i = 0; i < drawnAt[0].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(drawnAt[1][i].x - drawnAt[0][i].x, -30, 1);
        EXPECT_NEAR(drawnAt[1][i].y - drawnAt[0][i].y, -18, 1);
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A fall goes on: a leaf spawned into a slot whose earlier leaf has played
// out plays again from its spawn. Two seconds at full strength (a spawn every
// 200 to 600 ms) show several leaves, one after another.
TEST_F(EffectGoldensTest, TheLeavesKeepFallingFromSlotsUsedAgain) {
    LinkDemoLeaves();
    LeafMap field;
    CFallingObjectEffect leaves;
    LeafMap::Start(leaves);
    int arrivals = 0;
    bool showing = false;
    for (int i = 0; i < 60; ++i) {
        m_clock.Advance(CFallingObjectEffect::STEP_MS);
        leaves.Update();
        const bool now = leaves.ActiveCount() > 0;
        arrivals += now && !showing;
        showing = now;
    }
    EXPECT_GE(arrivals, 3);
    leaves.Release();
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(EffectGoldensTest, FirefliesFlickerAtTheirOwnPaceAndFlyingCreaturesFlapSlowly) {
    demoart::LinkDemoArt(m_dir.Path(), {"4601", "2735", "1460"});
    StartPlay(demoart::DemoTable("0002.Z5D.txt"));
    PlayNames names;
    ScopedAniNameLookup scopedNames{names};
    std::srand(3);
    std::vector<float> paces;
    for (int k = 0; k < 8; ++k) {
        CFireflyEffect fly;
        fly.Create();
        ASSERT_TRUE(fly.Object());
        paces.push_back(fly.Object()->m_timeScale);
        EXPECT_GE(paces.back(), 0.5f - 1e-6f);
        EXPECT_LE(paces.back(), 1.9f + 1e-6f);
        fly.Release();
    }
    EXPECT_NE(std::count(paces.begin(), paces.end(), paces[0]), 8) << "all at one pace";
    CFlyingCreature::CreateArray(2);
    for (CFlyingCreature* c : CFlyingCreature::Array()) {
        ASSERT_TRUE(c->Object());
        EXPECT_FLOAT_EQ(c->Object()->m_timeScale, 0.1f);
    }
    CFlyingCreature::FreeObjectArray();
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

}  // namespace
