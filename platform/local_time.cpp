/*
 * Gives the local calendar time from the system clock, or the time a guard has put behind the
 * shared pointer g_fixed. ToLocalTime converts the moment it is given and ignores that pointer.
 */
#include "platform/local_time.h"

#include <sys/time.h>

#include <ctime>

namespace plat {

namespace {
const LocalTime* g_fixed = nullptr;

LocalTime Calendar(time_t seconds) {
    std::tm tm{};
    localtime_r(&seconds, &tm);
    LocalTime t;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

}  // namespace

LocalTime GetLocalTime() {
    if (g_fixed) return *g_fixed;
    timeval now{};
    gettimeofday(&now, nullptr);
    LocalTime t = Calendar(now.tv_sec);
    t.milliseconds = int(now.tv_usec / 1000);
    return t;
}

LocalTime ToLocalTime(uint32_t secondsSince1970) {
    return Calendar(time_t(secondsSince1970));
}

// Guards nest: each restores the pointer it found, so they must go in reverse order.
ScopedLocalTime::ScopedLocalTime(const LocalTime& time) : m_previous(g_fixed), m_time(time) {
    g_fixed = &m_time;
}

ScopedLocalTime::~ScopedLocalTime() {
    g_fixed = m_previous;
}

void ScopedLocalTime::Set(const LocalTime& time) {
    m_time = time;
}

}  // namespace plat
