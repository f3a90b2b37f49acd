// The screen fade: the gamma-ramp path on a display that has ramps, the
// software-tint path on the program's own display, and the end fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/screen/gamma_fade_effect.h"
#include "graphics/frame_display.h"
#include "platform/clock.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/golden_image.h"

namespace {

// A display with a gamma control whose ramps start as the identity.
class RampDisplay : public IFadeDisplay {
public:
    // The ramps are three blocks of RAMP_ENTRIES values, red, green, then blue. Entry i holds i *
    // 257, which spreads a byte over the whole 16-bit range: 255 * 257 = 65535.
    RampDisplay() {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < RAMP_ENTRIES; ++i) m_ramp[c * RAMP_ENTRIES + i] = uint16_t(i * 257);
    }
    bool HasPrimary() override { return m_primary; }
    bool HasGammaControl() override { return m_gamma; }
    bool IsSoftwareTint() override { return false; }
    void ReadGammaRamp(uint16_t ramp[RAMP_SIZE]) override { std::copy(m_ramp, m_ramp + RAMP_SIZE, ramp); }
    // Keeps what it is given, so a later ReadGammaRamp returns the faded ramps, as a start in the
    // middle of a fade needs. The count shows whether a call touched the ramps at all.
    void SetGammaRamp(const uint16_t ramp[RAMP_SIZE]) override {
        std::copy(ramp, ramp + RAMP_SIZE, m_ramp);
        ++m_rampSets;
    }
    void ReadTint(uint8_t[4]) override {}
    void SetTint(const uint8_t[4]) override { ++m_tintSets; }
    void SetBrightnessLevel(float percent) override { m_level = percent; }
    void FillPrimary(uint32_t colour) override { m_fills.push_back(colour); }

    uint16_t Red(int i) const { return m_ramp[i]; }
    uint16_t Green(int i) const { return m_ramp[RAMP_ENTRIES + i]; }
    uint16_t Blue(int i) const { return m_ramp[2 * RAMP_ENTRIES + i]; }

    bool m_primary = true, m_gamma = true;
    uint16_t m_ramp[RAMP_SIZE];
    int m_rampSets = 0, m_tintSets = 0;
    // -1 is no percentage, so even a level of 0 shows that it was set.
    float m_level = -1;
    std::vector<uint32_t> m_fills;
};

class GammaFadeTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&m_clock); }
    void TearDown() override { plat::SetClock(nullptr); }

    plat::FakeClock m_clock{5000};
    RampDisplay m_display;
};

constexpr uint8_t kBlack[4] = {0, 0, 0, 0};
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

TEST_F(GammaFadeTest, AFadeToBlackReachesZeroAtItsDurationThenFillsAndFinishes) {
    CGammaFadeEffect fade(&m_display);
    ASSERT_TRUE(fade.Create());
    EXPECT_TRUE(fade.IsFinished());
    // A first argument of 0 fades from the picture to the colour, 1 from the colour back to the
    // picture.
    EXPECT_TRUE(fade.Start(0, kBlack, 1000));
    EXPECT_FALSE(fade.IsFinished());
    EXPECT_EQ(m_display.m_rampSets, 0) << "a fade to the colour starts on the picture";
    struct Step {
        uint32_t at;
        uint16_t red255;  // red ramp entry 255
        float level;
        bool finished;
    };
    // Entry 255 starts at 65535: (1 - t) of it, rounded.
    const Step steps[] = {
        {0, 65535, 0, false}, {250, 49151, 25, false}, {999, 66, 99.9f, false}, {1000, 0, 100, true}};
    for (const Step& s : steps) {
        // Each time counts from the start at 5000, so the clock sleeps only the difference: from
        // 250 to 999 it moves 749 ms. The ramp values follow as 65535 * 0.75 = 49151.25, kept as
        // 49151, and 65535 * 0.001 = 65.5, rounded up to 66.
        m_clock.Sleep(s.at - (m_clock.Milliseconds() - 5000));
        EXPECT_TRUE(fade.Update());
        EXPECT_EQ(m_display.Red(255), s.red255) << s.at;
        EXPECT_EQ(m_display.Blue(255), s.red255) << s.at;
        EXPECT_NEAR(m_display.m_level, s.level, 0.01) << s.at;
        EXPECT_EQ(fade.IsFinished(), s.finished) << s.at;
    }
    EXPECT_EQ(m_display.Green(128), 0);
    EXPECT_EQ(m_display.m_fills, std::vector<uint32_t>{0});
    // Finished, it changes nothing more.
    const int sets = m_display.m_rampSets;
    m_clock.Sleep(100);
    fade.Update();
    EXPECT_EQ(m_display.m_rampSets, sets);
    // Running and finished are separate states: the end of the fade does not clear the first, so a
    // caller waiting for the end has to ask IsFinished.
    EXPECT_TRUE(fade.IsRunning());
}

TEST_F(GammaFadeTest, AFadeFromAColourShowsItBeforeTheFirstUpdateAndReturnsToThePicture) {
    CGammaFadeEffect fade(&m_display);
    fade.Create();
    const uint8_t blue[4] = {0, 0, 255, 0};
    fade.Start(1, blue, 400);
    // Start itself writes the ramps here, so the full picture does not show before the first
    // update.
    EXPECT_EQ(m_display.m_rampSets, 1);
    EXPECT_EQ(m_display.Red(200), 0);
    // A colour byte is scaled by 255, not by the ramp's 257, so a full component gives 65025
    // rather than 65535.
    EXPECT_EQ(m_display.Blue(0), 255 * 255);
    m_clock.Sleep(200);
    fade.Update();
    // Half-way between the colour and the captured identity ramp.
    EXPECT_EQ(m_display.Red(200), 25700);  // 200 * 257 / 2
    EXPECT_EQ(m_display.Blue(0), 32513);   // 65025 / 2, rounded
    m_clock.Sleep(200);
    fade.Update();
    EXPECT_EQ(m_display.Red(200), 200 * 257);
    EXPECT_TRUE(fade.IsFinished());
    EXPECT_TRUE(m_display.m_fills.empty()) << "only a fade to the colour fills";
}

TEST_F(GammaFadeTest, ANewStartCapturesTheHalfFadedRamps) {
    CGammaFadeEffect fade(&m_display);
    fade.Create();
    fade.Start(0, kBlack, 1000);
    m_clock.Sleep(500);
    fade.Update();
    ASSERT_EQ(m_display.Red(255), 32768);
    // The second fade does not wait for the first: it captures the ramps as they stand, entry 255
    // at 32768 and entry 0 at 0, and takes its own full 1000 ms from here.
    fade.Start(0, kWhite, 1000);
    EXPECT_FALSE(fade.IsFinished());
    m_clock.Sleep(500);
    fade.Update();
    // Half-way from the half-faded picture to white.
    EXPECT_EQ(m_display.Red(255), (32768 + 65025 + 1) / 2);
    // Entry 0 was captured as 0. Half of 65025 is 32512.5, and the added 1 rounds the integer
    // quotient 32512 up.
    EXPECT_EQ(m_display.Red(0), 65025 / 2 + 1);
}

TEST_F(GammaFadeTest, NothingToFadeEndsAtOnceAndADurationOfZeroOnTheFirstUpdate) {
    struct Case {
        bool primary, gamma;
        uint32_t duration;
        bool finishedAfterStart;
    };
    const Case cases[] = {{false, true, 1000, true}, {true, false, 1000, true}, {true, true, 0, false}};
    for (const Case& c : cases) {
        RampDisplay display;
        display.m_primary = c.primary;
        display.m_gamma = c.gamma;
        CGammaFadeEffect fade(&display);
        fade.Create();
        EXPECT_TRUE(fade.Start(0, kWhite, c.duration));
        // Without a primary surface or a gamma control Start still returns true but leaves the
        // fade finished. A zero duration is a real fade whose end comes with the first update.
        EXPECT_EQ(fade.IsFinished(), c.finishedAfterStart) << c.primary << c.gamma;
        fade.Update();
        EXPECT_TRUE(fade.IsFinished());
        // The fill belongs to the update that ends a fade, so a fade already finished by Start
        // does not fill, and the zero-length one fills once.
        EXPECT_EQ(display.m_fills.size(), c.finishedAfterStart ? 0u : 1u);
    }
}

// The program's display draws fades as the primary surface's tint.
class ProgramFadeTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        plat::SetClock(&m_clock);
        ASSERT_EQ(BringUp(800, 600, false, false), plat::kOk);
        m_primary = m_dd->GetPrimarySurface();
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        GraphicsFixture::TearDown();
    }
    // Reads the pixel as stored, in the surface's own format, so a missing conversion shows as a
    // wrong number.
    uint16_t PrimaryPixel() { return m_primary->Surface()->Pixels().At(10, 10); }

    plat::FakeClock m_clock{100};
    CSurfaceResource* m_primary = nullptr;
};

TEST_F(ProgramFadeTest, TheTintMovesToAFullyCoveringColourAndTheEndFillIsInTheSurfaceFormat) {
    ASSERT_TRUE(m_primary->HasSoftwareTint());
    m_primary->SetScreenTint(0, 0, 0, 0);
    CGammaFadeEffect fade;
    fade.Create();
    // Red, green 128, blue 0: the fill is 5-6-5 red and green, not the raw value.
    const uint8_t orange[4] = {255, 128, 0, 0};
    fade.Start(0, orange, 1000);
    // The fourth byte passed in is 0; the fade puts full cover in its place, since a tint with
    // alpha 0 would cover nothing.
    EXPECT_EQ(fade.TargetTint()[3], 255);
    m_clock.Sleep(500);
    fade.Update();
    // Half way the colour itself half covers the picture.
    EXPECT_EQ(m_primary->TintRed(), 255);
    EXPECT_EQ(m_primary->TintGreen(), 128);
    // Only the alpha moves: red and green already have their full values, and 255 / 2 = 127.5 is
    // rounded to 128.
    EXPECT_EQ(m_primary->TintAlpha(), 128);
    EXPECT_NEAR(m_primary->GetBrightness(), 50, 0.01);
    m_clock.Sleep(500);
    fade.Update();
    EXPECT_TRUE(fade.IsFinished());
    EXPECT_EQ(m_primary->TintAlpha(), 255);
    EXPECT_EQ(m_primary->TintGreen(), 128);
    // Back from the colour: the first frame already covers the screen.
    fade.Start(1, orange, 1000);
    EXPECT_EQ(m_primary->TintAlpha(), 255);
    m_clock.Sleep(1000);
    fade.Update();
    EXPECT_EQ(m_primary->TintAlpha(), 255) << "the captured tint was the covering one";
}

// The frame as shown: the fade's tint drawn over it by the 3D layer.
class ShownFadeTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        plat::SetClock(&m_clock);
        ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
        m_dd->GetPrimarySurface()->SetScreenTint(0, 0, 0, 0);
    }
    void TearDown() override {
        plat::SetClock(nullptr);
        GraphicsFixture::TearDown();
    }

    plat::FakeClock m_clock{100};
};

TEST_F(ShownFadeTest, AWhiteFadeHalfWayOverAPicture) {
    CGammaFadeEffect fade;
    fade.Create();
    fade.Start(0, kWhite, 1000);
    m_clock.Sleep(500);
    fade.Update();
    // Bands of red, green and blue rising to full from left to right, and a
    // black and a white band: half of white over each.
    CFrameDisplay frame;
    ASSERT_TRUE(frame.BeginScene());
    plat::raster::Surface& s = m_d3d->GetRenderTarget()->Surface()->Pixels();
    // The 600 rows make five bands of 120, so band stays within the five colours. The 800 columns
    // make 32 levels of 25 pixels, 0 to 31.
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const int band = y / 120, level = x * 32 / s.Width();
            // Green has six bits in 5-6-5, so its level is doubled and ends at 62 of 63. Red and
            // blue have five bits and reach 31.
            const uint16_t colours[5] = {uint16_t(level << 11), uint16_t(level * 2 << 5), uint16_t(level), 0,
                                         0xFFFF};
            s.Row(y)[x] = colours[band];
        }
    frame.EndScene(0);
    const plat::raster::Surface* shown = m_display->LastFrame();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(
        qmtest::MatchesGolden(qmtest::ToRgb(*shown, 800, 600), "tests/effects/golden/white_fade_half.png"));
}

TEST_F(ProgramFadeTest, TheEndFillOfTheDisplayIsConvertedToTheSurfaceFormat) {
    // Red 255, green 128, blue 0 (0x00BBGGRR = 0x000080FF) as 5-6-5.
    ProgramFadeDisplay().FillPrimary(0x000080FF);
    // Red gives 0xF800; green 128 loses two bits to become 32, and 32 << 5 is 0x0400, together
    // 0xFC00. The shift binds tighter than the or.
    EXPECT_EQ(PrimaryPixel(), uint16_t(0xF800 | (128 >> 2) << 5));
}

}  // namespace
