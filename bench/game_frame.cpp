// One frame of the game scene on the demo data set, against one 800 x 600 x 2
// memcpy in the same run (bench/demo_field.h): the field of map 1 with the
// user's character and N walkers of the server. BM_ScreenMemcpy runs first;
// each size's ratio= is its median frame over BM_ScreenMemcpy's median copy
// (both on the thread's own processor time). Aim: 60 or fewer at 200
// characters, 250 or fewer at 1,000.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/demo_field.h"
#include "bench/thread_clock.h"

namespace {

constexpr size_t kScreenBytes = 800 * 600 * 2;

// The median of the warm copies BM_ScreenMemcpy timed, in seconds.
double g_screenCopySeconds = 0;

// Times copies of a screen's bytes one by one on the thread's own clock; the
// median of them.
double TimeScreenCopies(benchmark::State* state, int count) {
    std::vector<uint8_t> from(kScreenBytes, 0x5A), to(kScreenBytes);
    std::vector<double> times;
    auto copy = [&] {
        const double t0 = bench::ThreadSeconds();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        times.push_back(bench::ThreadSeconds() - t0);
    };
    copy();  // both buffers in the cache
    times.clear();
    if (state) {
        for (auto _ : *state) copy();
    } else {
        for (int i = 0; i < count; ++i) copy();
    }
    return demofield::FrameVsCopy::Median(times);
}

void BM_ScreenMemcpy(benchmark::State& state) {
    g_screenCopySeconds = TimeScreenCopies(&state, 0);
    state.counters["median_us"] = g_screenCopySeconds * 1e6;
}
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond);

void BM_GameFrame(benchmark::State& state) {
    // Run alone (a filter leaving BM_ScreenMemcpy out): copies of its own.
    if (g_screenCopySeconds <= 0) g_screenCopySeconds = TimeScreenCopies(nullptr, 1000);
    demofield::RunFrames(state, "qm_bench_game_frame", int(state.range(0)), {}, g_screenCopySeconds);
}
BENCHMARK(BM_GameFrame)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
