// One frame of the game scene on the demo data set, against one 800 x 600 x 2
// memcpy in the same run (bench/demo_field.h): the field of map 1 with the
// user's character and N walkers of the server, at night under a dozen
// lights, every other one flickering (bench/night_lights.h), so that no
// frame is the same as the one before. BM_ScreenMemcpy runs first; each
// size's ratio= is its median frame over BM_ScreenMemcpy's median copy (both
// on the thread's own processor time). Aim: 40 or fewer at 200 characters,
// 150 or fewer at 1,000. The instructions of the timed frames
// alone (300 field frames, without the way in or the copies):
//   valgrind --tool=callgrind --collect-atstart=no --instr-atstart=no
//     build/bench/bench/bench_game_frame --benchmark_filter='GameFrame/1000/'
// (bench/demo_field.h, CountTimedFrames; no --toggle-collect beside it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/demo_field.h"
#include "bench/thread_clock.h"

namespace {

// The median of the warm copies BM_ScreenMemcpy timed, in seconds.
double g_screenCopySeconds = 0;

void BM_ScreenMemcpy(benchmark::State& state) {
    g_screenCopySeconds = demofield::TimeScreenCopies(&state, 0);
    state.counters["median_us"] = g_screenCopySeconds * 1e6;
}
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond);

void BM_GameFrame(benchmark::State& state) {
    // Run alone (a filter leaving BM_ScreenMemcpy out): copies of its own.
    if (g_screenCopySeconds <= 0) g_screenCopySeconds = demofield::TimeScreenCopies(nullptr, 1000);
    demofield::RunFrames(state, "qm_bench_game_frame", int(state.range(0)), {}, g_screenCopySeconds);
}
// The timed frames of each size. A smoke run checks that each size reaches
// the field and draws it, which a few frames show as well as 300.
int TimedFrames() {
    return bench::SmokeRun() ? 5 : 300;
}
BENCHMARK(BM_GameFrame)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(TimedFrames());

}  // namespace
