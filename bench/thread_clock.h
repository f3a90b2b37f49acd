// The calling thread's own processor time. On a machine shared with other
// builds a thread waits for its turn now and then; the time it waits is not
// in this clock, so ratios of work measured with it hold steadier. The
// tests' growth checks read the same clock (tests/support/cost_growth.h).
#pragma once
#include <cstdlib>

#include "tests/support/cost_growth.h"

namespace bench {

inline double ThreadSeconds() {
    return qmtest::ThreadCpuSeconds();
}

// A smoke run (QM_BENCH_SMOKE, as scripts/build_bench --smoke sets it) only
// checks that each benchmark runs and reports no error, in the sanitised
// build where its figures mean nothing.
inline bool SmokeRun() {
    const char* smoke = std::getenv("QM_BENCH_SMOKE");
    return smoke && *smoke;
}

// The least time a ratio's benchmark runs: long enough for a steady ratio,
// or in a smoke run as short as the command line's --benchmark_min_time.
inline double RatioMinTime(double seconds) {
    return SmokeRun() ? 0.01 : seconds;
}

}  // namespace bench
