/*
 * Implements the system clock on CLOCK_MONOTONIC, and the manual clock's wait, which moves time
 * instead of blocking.
 */
#include "platform/sys/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/sys/event.h"

namespace platform::sys {

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Wraps to 0 after 2^32 ms, about 49.7 days.
uint32_t GetTickCount() { return static_cast<uint32_t>(MonotonicNs() / 1000000); }

void SystemClock::SleepNs(int64_t ns) {
    if (ns <= 0) return;
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    // A signal leaves the remaining time in ts, so the sleep resumes where it stopped.
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {}
}

bool SystemClock::WaitUntil(Event& event, int64_t deadlineNs) { return event.WaitUntilNs(deadlineNs); }

SystemClock& SystemClock::Instance() {
    static SystemClock clock;
    return clock;
}

bool ManualClock::WaitUntil(Event& event, int64_t deadlineNs) {
    if (event.Wait(0)) return true;
    int64_t now = ns_.load();
    // A failed exchange reloads `now`; the loop ends without a change once another thread has
    // reached the deadline.
    while (now < deadlineNs && !ns_.compare_exchange_weak(now, deadlineNs)) {}
    return false;
}

}  // namespace platform::sys
