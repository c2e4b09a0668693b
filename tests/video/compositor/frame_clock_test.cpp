#include "video/compositor/frame_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using platform::sys::Event;
using platform::sys::ManualClock;
using vcapture::FrameClock;

namespace {

constexpr int64_t kStart = 5'000'000'123;  // the schedule counts from wherever the clock stands
constexpr int64_t kSecond = 1'000'000'000;

int64_t Interval(double rate, int64_t ticks) { return std::llround(double(ticks) * 1e9 / rate); }

}  // namespace

// On the hand-driven clock the wait ends exactly on the deadline: tick n lands on
// start + n / rate rounded to the nanosecond, and 100 s hold exactly 100 s worth of ticks.
TEST(FrameClock, TickNIsDueAtStartPlusNIntervalsForHundredsOfSeconds) {
    for (double rate : {24.0, 25.0, 29.97, 30.0, 60.0}) {
        ManualClock clock(kStart);
        Event stop(true);
        FrameClock frames(clock, [rate] { return rate; });
        const auto ticks = int64_t(std::lround(rate * 100));
        for (int64_t n = 1; n <= ticks; ++n) {
            ASSERT_TRUE(frames.WaitForTick(stop));
            ASSERT_EQ(clock.Ns() - kStart, Interval(rate, n)) << rate << " fps, tick " << n;
        }
        EXPECT_EQ(clock.Ns() - kStart, 100 * kSecond) << rate;
    }
}

// The thread is held up after tick 10 at 30 fps (333.3 ms): the late tick fires at once, in
// the place of the deadline nearest to it, and the next one keeps to the schedule; the passed
// deadlines are never made up in a burst.
TEST(FrameClock, LateTickIsFollowedByTheScheduleNotByABurst) {
    struct Case {
        int64_t stallMs;
        int64_t lateTickNs;  // when the late tick fires, from the start
        int64_t nextTick;    // the number of the following tick
    } const cases[] = {
        {20, Interval(30, 11), 12},                // not late: tick 11 waits for its deadline
        {40, Interval(30, 10) + 40'000'000, 12},   // 11.2 intervals: takes tick 11's place
        {60, Interval(30, 10) + 60'000'000, 13},   // 11.8: takes tick 12's place, 11 dropped
        {100, Interval(30, 13), 14},               // exactly on tick 13's deadline
        {10'000, Interval(30, 10) + 10 * kSecond, 311},
    };
    for (const Case& c : cases) {
        ManualClock clock(kStart);
        Event stop(true);
        FrameClock frames(clock, [] { return 30.0; });
        for (int n = 0; n < 10; ++n) ASSERT_TRUE(frames.WaitForTick(stop));
        clock.AdvanceMs(c.stallMs);
        ASSERT_TRUE(frames.WaitForTick(stop));
        EXPECT_EQ(clock.Ns() - kStart, c.lateTickNs) << c.stallMs;
        for (int64_t n = c.nextTick; n < c.nextTick + 100; ++n) {
            ASSERT_TRUE(frames.WaitForTick(stop));
            ASSERT_EQ(clock.Ns() - kStart, Interval(30, n)) << c.stallMs << " ms stall, tick " << n;
        }
    }
}

// Random hold-ups over thousands of ticks: no two ticks closer than half an interval, and the
// ticks that were not late land on the schedule.
TEST(FrameClock, HeldUpClockNeverBunchesTicks) {
    ManualClock clock(kStart);
    Event stop(true);
    FrameClock frames(clock, [] { return 29.97; });
    const int64_t half = Interval(29.97, 1) / 2;
    int64_t last = kStart, onSchedule = 0;
    for (int n = 0; n < 5000; ++n) {
        if (n % 7 == 3) clock.AdvanceMs((n * 37) % 120);
        const int64_t before = clock.Ns();
        ASSERT_TRUE(frames.WaitForTick(stop));
        ASSERT_GE(clock.Ns() - last, half) << n;
        if (clock.Ns() != before) {
            const double ticks = double(clock.Ns() - kStart) * 29.97 / 1e9;
            ASSERT_EQ(clock.Ns() - kStart, Interval(29.97, std::llround(ticks))) << n;
            ++onSchedule;
        }
        last = clock.Ns();
    }
    EXPECT_GT(onSchedule, 4000);
}

// A new rate starts a new schedule at the last tick.
TEST(FrameClock, NewRateCountsFromTheLastTick) {
    ManualClock clock(kStart);
    Event stop(true);
    double rate = 30;
    FrameClock frames(clock, [&rate] { return rate; });
    for (int n = 0; n < 30; ++n) ASSERT_TRUE(frames.WaitForTick(stop));
    ASSERT_EQ(clock.Ns() - kStart, kSecond);
    rate = 60;
    for (int64_t n = 1; n <= 600; ++n) {
        ASSERT_TRUE(frames.WaitForTick(stop));
        ASSERT_EQ(clock.Ns() - kStart, kSecond + Interval(60, n)) << n;
    }
    EXPECT_EQ(clock.Ns() - kStart, 11 * kSecond);
}

TEST(FrameClock, StopEndsTheWaitAtOnceAndOnTheRealClockWithinItsWait) {
    ManualClock manual(kStart);
    Event stop(true, true);
    FrameClock frames(manual, [] { return 30.0; });
    EXPECT_FALSE(frames.WaitForTick(stop));
    EXPECT_EQ(manual.Ns(), kStart);  // no time passed

    Event later(true);
    FrameClock slow(platform::sys::SystemClock::Instance(), [] { return 1.0; });
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later.Set();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.WaitForTick(later));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    stopper.join();
}
