// The darkness overlay alone over the 800 x 600 screen under the frame
// benchmarks' night (bench/night_lights.h): an iteration is one frame of it,
// Update (the flickering lights stamped anew) and Draw (every pixel of the
// screen darkened), side by side with copying one 800 x 600 16-bit screen
// (bench/side_by_side.h): ratio = overlay / copy, the figure to watch (aim:
// 8 or fewer). Tinted: the same night with a light colour, whose darkness
// carries colour channels as well as its alpha.
#include "anim/darkness_overlay.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/headless_screen.h"
#include "bench/night_lights.h"
#include "bench/side_by_side.h"

namespace {

void RunNight(benchmark::State& state, bool tinted) {
    bench::HeadlessScreen screen;
    CDarknessOverlay overlay;
    if (!screen.d3d->Device() || !overlay.Init()) {
        state.SkipWithError("no Direct3D layer");
        return;
    }
    overlay.m_drawSwitch = 1;
    if (tinted) {
        overlay.m_colorFactors[0] = 0.25f;
        overlay.m_colorFactors[1] = 0.5f;
        overlay.m_colorFactors[2] = 1.0f;
    }
    bench::LightTheNight(overlay);
    overlay.SeedFlicker(7);
    std::vector<uint8_t> from(800 * 600 * 2, 0x5A), to(from.size());
    bench::SideBySide(
        state,
        [&] {
            overlay.Update();
            overlay.Draw();
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        },
        "overlay", "copy");
}

void BM_DarknessOverlay(benchmark::State& state) {
    RunNight(state, false);
}
BENCHMARK(BM_DarknessOverlay)->Unit(benchmark::kMicrosecond);

void BM_DarknessOverlayTinted(benchmark::State& state) {
    RunNight(state, true);
}
BENCHMARK(BM_DarknessOverlayTinted)->Unit(benchmark::kMicrosecond);

}  // namespace
