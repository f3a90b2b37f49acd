// The program against the local server with its weather option (rain at
// 80): once in the field the rain comes in, its drops move from frame to
// frame, the screen darkens with it and its sound plays on the test audio.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/darkness_overlay.h"
#include "effects/ambient/field_effects.h"
#include "effects/ambient/weather_effects.h"
#include "platform/audio.h"
#include "sound/sound_mgr.h"
#include "tests/app/field_program.h"
#include "world/map/map.h"

namespace {

using samplefield::FieldProgramTest;

class WeatherTest : public FieldProgramTest {
protected:
    plat::ScopedAudio m_audio{std::make_unique<plat::RecordingAudio>()};
};

// The level-0 rain sound (the rain is just starting) on its slot.
constexpr uint32_t kRainSound = 51, kRainSlot = 10000;

// The rain's state, as the screen shows it: its drops falling, the screen
// darkened and its sound on its slot.
struct RainSeen {
    int32_t drops = 0;
    int32_t darkness = 0;
    bool sounding = false;
    bool Whole() const { return drops > 0 && darkness > 0 && sounding; }
    // What has not come yet.
    std::string Missing() const {
        std::string missing;
        if (drops <= 0) missing += " the drops;";
        if (darkness <= 0) missing += " the darkness;";
        if (!sounding) missing += " the rain sound;";
        return missing;
    }
};

RainSeen LookAtTheRain() {
    RainSeen seen;
    if (const CRainEffect* rain = g_pMap ? RainOf(g_pMap->GetWeatherEffect(1)) : nullptr)
        seen.drops = rain->ActiveDrops();
    seen.darkness = g_pDarknessOverlay ? g_pDarknessOverlay->m_baseLevel : 0;
    for (int i = 0; g_pSoundMgr && i < MAX_EFFECT_SLOTS; ++i) {
        const EffectSlot& slot = g_pSoundMgr->GetEffectSlot(i);
        seen.sounding |=
            slot.m_inUse && slot.m_key == kRainSlot && slot.m_soundId == kRainSound && slot.m_object;
    }
    return seen;
}

// Once the rain has come in (its drops, the darkness and the sound, within
// a bound of the program's time), two frames in a row show the drops moved.
TEST_F(WeatherTest, WithTheWeatherOptionTheFieldRains) {
    m_world.lines.push_back({"weather", {"1", "80"}, "1 80", 0});
    constexpr int kRainComesWithin = 600;  // frames after the server's weather came
    int waited = 0;
    bool inField = false, rainCame = false;
    samplefield::WallLimit limit;  // for the server's weather
    RainSeen seen;
    qmtest::RgbImage previous, last;
    EXPECT_EQ(Run([&] {
                  if (!InField()) return false;
                  inField = true;
                  if (previous.rgb.empty()) {
                      seen = LookAtTheRain();
                      // The weather comes from the server's thread; the rain then
                      // comes in by the program's time.
                      rainCame = rainCame || RainOf(g_pMap->GetWeatherEffect(1));
                      if (!seen.Whole()) return rainCame ? ++waited > kRainComesWithin : limit.Passed();
                      previous = Shown();
                      return false;
                  }
                  last = Shown();
                  return true;
              }),
              EXIT_NORMAL);
    ASSERT_TRUE(inField) << "the field was not reached";
    ASSERT_TRUE(seen.Whole()) << "the rain did not come in whole, missing:" << seen.Missing();
    ASSERT_EQ(previous.rgb.size(), last.rgb.size());
    EXPECT_NE(previous.rgb, last.rgb) << "the drops move";
}

}  // namespace
