// Golden pictures of the full-screen effects, the trails and the weather on
// an 800 x 600 screen at fixed times, over a fixed picture of coloured
// blocks, with the program's rand seeded: the zoom and the ripple half way,
// the shatter after ten frames, a swing trail at three times and mirrored,
// a ribbon, and frames of rain and snow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "effects/ambient/weather_effects.h"
#include "effects/screen/screen_grid_effect.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "effects/trails/mtd_trail.h"
#include "effects/trails/particle_mgr.h"
#include "platform/clock.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/golden_image.h"

namespace {

namespace rs = plat::raster;

class EffectGoldensTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        plat::SetClock(&m_clock);
        std::srand(5);
        ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        GraphicsFixture::TearDown();
    }
    // Blocks of 50 pixels in eight colours with a white diagonal grid.
    void Picture() {
        rs::Surface& s = Target();
        static const uint16_t kColours[8] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0x8410, 0xFC00};
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                s.Row(y)[x] = (x + y) % 100 < 3 ? 0xFFFF : kColours[(x / 50 + 3 * (y / 50)) % 8];
    }
    void Black() { rs::Fill(Target(), Target().Bounds(), 0); }
    ::testing::AssertionResult Matches(const char* name) {
        return qmtest::MatchesGolden(qmtest::ToRgb(Target(), 800, 600),
                                     std::string("tests/effects/golden/") + name + ".png");
    }

    plat::FakeClock m_clock{100000};
};

TEST_F(EffectGoldensTest, TheZoomHalfWay) {
    CScreenSurfaceEffect zoom;
    zoom.Create();
    zoom.Start(0, 1000, 300, 200, 1.5f);
    Picture();
    m_clock.Advance(500);
    zoom.Draw();
    EXPECT_TRUE(Matches("zoom_half"));
}

TEST_F(EffectGoldensTest, TheRippleHalfWay) {
    CScreenGridEffect ripple;
    ripple.Create();
    ASSERT_TRUE(ripple.Start(1, 1000, 6, 1, 0.5f));
    Picture();
    ripple.Draw();  // captures
    m_clock.Advance(500);
    Black();
    ripple.Draw();
    EXPECT_TRUE(Matches("ripple_half"));
}

TEST_F(EffectGoldensTest, TheShatterAfterTenFrames) {
    CScreenTextureEffect shatter;
    shatter.Create();
    Picture();
    shatter.Restart();
    m_clock.Advance(330);
    shatter.Update();
    Black();
    shatter.Draw();
    EXPECT_TRUE(Matches("shatter_10"));
}

TEST_F(EffectGoldensTest, ASwingTrailAtThreeTimesAndMirrored) {
    MtdFile f;
    f.coloured = 1;
    f.red = 255;
    f.green = 200;
    f.blue = 80;
    f.lengthMs = 200;
    f.anchorX = 40;
    f.anchorY = 60;
    for (int k = 0; k <= 6; ++k) {
        MtdKey key;
        key.x = 40;
        key.y = 60;
        key.outerRadius = 90;
        key.innerRadius = 20;
        key.angle = 200.0f + 25.0f * float(k);
        key.distance = 10.0f * float(k);
        key.timeMs = 50 * k;
        f.keys.push_back(key);
    }
    CMtdTrail trail(nullptr, 1, f);
    Black();
    trail.Draw(100, 200, 150, false, 0);
    trail.Draw(200, 600, 150, false, 0);
    trail.Draw(300, 200, 450, false, 0);
    trail.Draw(200, 600, 450, true, 600);
    EXPECT_TRUE(Matches("swing_trail"));
}

TEST_F(EffectGoldensTest, ARibbon) {
    struct Field : IAniField {
        const CIsoView* GetIsoView() override { return &view; }
        bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
        IsoPoint GetScrollPosition() override { return {}; }
        CIsoView view;
    } field;
    SetAniField(&field);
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
    Black();
    p->Draw();
    EXPECT_TRUE(Matches("ribbon"));
    mgr.Release();
    SetAniField(nullptr);
}

TEST_F(EffectGoldensTest, RainAndSnowFrames) {
    CRainEffect rain;
    rain.Create();
    rain.SetIntensity(100, 100);
    for (int i = 0; i < 10; ++i) {
        m_clock.Advance(30);
        rain.Update();
    }
    Black();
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
    Black();
    snow.Draw();
    EXPECT_TRUE(Matches("snow"));
}

}  // namespace
