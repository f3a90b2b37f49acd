// The calling thread's own processor time. On a machine shared with other
// builds a thread waits for its turn now and then; the time it waits is not
// in this clock, so ratios of work measured with it hold steadier. The
// tests' growth checks read the same clock (tests/support/cost_growth.h).
#pragma once
#include "tests/support/cost_growth.h"

namespace bench {

inline double ThreadSeconds() {
    return qmtest::ThreadCpuSeconds();
}

}  // namespace bench
