// The program against the local server with its weather option (rain at
// 80): once in the field the rain comes in, its drops move from frame to
// frame, the screen darkens with it and its sound plays on the test audio.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim/darkness_overlay.h"
#include "platform/audio.h"
#include "sound/sound_mgr.h"
#include "tests/app/field_program.h"

namespace {

using samplefield::FieldProgramTest;

class WeatherTest : public FieldProgramTest {
protected:
    plat::ScopedAudio m_audio{std::make_unique<plat::RecordingAudio>()};
};

// The level-0 rain sound (the rain is just starting) on its slot.
constexpr uint32_t kRainSound = 51, kRainSlot = 10000;

TEST_F(WeatherTest, WithTheWeatherOptionTheFieldRains) {
    m_world.lines.push_back({"weather", {"1", "80"}, "1 80", 0});
    int settled = 0;
    qmtest::RgbImage previous, last;
    int32_t darkness = 0;
    bool sounding = false;
    EXPECT_EQ(Run([&] {
                  if (!InField()) return false;
                  if (++settled < 100) return false;
                  if (settled == 100) {
                      previous = Shown();
                      return false;
                  }
                  last = Shown();
                  darkness = g_pDarknessOverlay ? g_pDarknessOverlay->m_baseLevel : 0;
                  for (int i = 0; g_pSoundMgr && i < MAX_EFFECT_SLOTS; ++i) {
                      const EffectSlot& slot = g_pSoundMgr->GetEffectSlot(i);
                      sounding |= slot.m_inUse && slot.m_key == kRainSlot && slot.m_soundId == kRainSound &&
                                  slot.m_object;
                  }
                  return true;
              }),
              EXIT_NORMAL);
    ASSERT_GE(settled, 101) << "the field was not reached";
    ASSERT_EQ(previous.rgb.size(), last.rgb.size());
    EXPECT_NE(previous.rgb, last.rgb) << "the drops move";
    EXPECT_GT(darkness, 0) << "the rain darkens the screen";
    EXPECT_TRUE(sounding) << "the rain sound plays";
}

}  // namespace
