// One frame of the game scene on the demo data set, against one 800 x 600 x 2
// memcpy in the same run (bench/demo_field.h): the field of map 1 with the
// user's character and N walkers of the server.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/demo_field.h"

namespace {

void BM_GameFrame(benchmark::State& state) {
    demofield::RunFrames(state, "qm_bench_game_frame", int(state.range(0)));
}
BENCHMARK(BM_GameFrame)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ScreenMemcpy(benchmark::State& state) {
    std::vector<uint8_t> from(800 * 600 * 2, 0x5A), to(800 * 600 * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
