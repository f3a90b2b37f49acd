/*
 * Routes the game's tick, counter and sleep calls to one replaceable IClock, which is the system's
 * monotonic clock until SetClock installs another. Only a pointer is kept, so an installed clock
 * has to outlive its use.
 */
#include "platform/clock.h"

#include <time.h>

#include <atomic>

namespace plat {
namespace {

class SystemClock : public IClock {
public:
    uint32_t Milliseconds() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // The cast keeps the low 32 bits, so the tick wraps to 0 after about 49.7 days.
        return uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
    }
    uint64_t PerfCounter() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
    }
    uint64_t PerfFrequency() override { return 1000000000ull; }
    void Sleep(uint32_t ms) override {
        timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        // A signal can cut the sleep short; nanosleep then stores the time left in ts, and the
        // loop sleeps just that.
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

SystemClock g_systemClock;
// Read by the audio thread too, while a run may swap it.
std::atomic<IClock*> g_clock{&g_systemClock};

}  // namespace

IClock& Clock() {
    return *g_clock.load();
}
void SetClock(IClock* clock) {
    g_clock.store(clock ? clock : &g_systemClock);
}

uint32_t timeGetTime() {
    return g_clock.load()->Milliseconds();
}

bool QueryPerformanceFrequency(uint64_t* frequency) {
    uint64_t f = g_clock.load()->PerfFrequency();
    if (frequency) *frequency = f;
    return f != 0;
}

bool QueryPerformanceCounter(uint64_t* counter) {
    // A frequency of 0 means there is no counter, and the caller's value is left untouched.
    if (g_clock.load()->PerfFrequency() == 0) return false;
    if (counter) *counter = g_clock.load()->PerfCounter();
    return true;
}

void Sleep(uint32_t ms) {
    g_clock.load()->Sleep(ms);
}

// Linux timers already have millisecond resolution; these only mark where the game asks for them.
void timeBeginPeriod(uint32_t) {}
void timeEndPeriod(uint32_t) {}

}  // namespace plat
