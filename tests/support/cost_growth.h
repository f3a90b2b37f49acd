// How the cost of some work grows with its size, counted from outside the
// code under test: the calling thread's own processor time over the work at
// a small and at a large size. Work whose cost a unit does not grow with the
// size costs about as much a unit at both; work that searches a list of what
// it holds for each item costs as many times more a unit as the size grew.
// The time a thread waits for a core on a busy machine is not in its own
// processor time, and each size is measured a few times in turn and its
// least kept, so that a neighbour's load does not pass for growth.
#pragma once
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>

namespace qmtest {

inline double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double ThreadCpuSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The processor seconds a unit of the work at LARGE over those at SMALL.
// SECONDS(n) does the work at size n and returns the thread's processor
// seconds of the part measured (ThreadCpuSeconds before and after it).
// The processor time of the whole process, every thread's, in seconds.
inline double ProcessCpuSeconds() {
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double PerUnitGrowth(size_t small, size_t large, const std::function<double(size_t)>& seconds,
                            int tries = 3) {
    double least[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (int t = 0; t < tries; ++t) {
        least[0] = std::min(least[0], seconds(small));
        least[1] = std::min(least[1], seconds(large));
    }
    const double perSmall = std::max(least[0], 1e-9) / double(small);
    return least[1] / double(large) / perSmall;
}

}  // namespace qmtest
