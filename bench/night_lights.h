// The night the frame benchmarks run under: darkness at 160 and a dozen
// lights of the widest radius spread over the screen, every other one
// flickering, so that the darkness changes every frame (and no frame is
// the same as the one before).
#pragma once
#include <cstdint>

#include "anim/darkness_overlay.h"

namespace bench {

inline constexpr int32_t kNightLevel = 160;
inline constexpr int32_t kNightLights = 12;

inline void LightTheNight(CDarknessOverlay& overlay) {
    overlay.SetLevel(kNightLevel);
    overlay.FadeToLevel(kNightLevel);
    for (int32_t i = 0; i < kNightLights; ++i)
        overlay.AddLight(100 + (i % 4) * 200, 100 + (i / 4) * 200, DARK_RADIUS_COUNT - 1, i % 2);
}

}  // namespace bench
