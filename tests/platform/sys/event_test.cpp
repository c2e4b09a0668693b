/*
 * Checks the timing and wake rules of Event, in one thread and across several. The constructor
 * takes manual reset first and the starting state second, and both default to false here. A wait
 * that succeeds on an auto-reset event also clears it, so most tests ask twice or call IsSet
 * afterwards. Time-outs are measured on a monotonic clock, with wide upper bounds so that a busy
 * machine does not fail them.
 */
#include "platform/sys/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/sys/clock.h"

using platform::sys::Event;

TEST(Event, AutoResetIsConsumedByOneWait) {
    Event e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Set();  // setting twice still releases one waiter
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(Event, ManualResetStaysSetUntilReset) {
    Event e(true, false);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.IsSet());
}

TEST(Event, WaitTimesOutAfterRoughlyTheBound) {
    Event e;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(50));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 45);
    EXPECT_LT(ms, 2000);
}

// Waits that rounded the time left down to whole milliseconds ended up to a millisecond early
// (a 33 ms wait after about 32.2 ms), which made the frame clock run fast.
TEST(Event, TimedWaitsNeverEndBeforeTheirTimeOut) {
    Event e, other;
    for (uint32_t ms : {1u, 16u, 33u, 40u}) {
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            // Odd rounds go through Wait and even ones through WaitAny, so both paths meet each
            // time-out. WaitAny gives the index of the event that ended it, or -1 on time-out,
            // hence the comparison with 0.
            EXPECT_FALSE(i % 2 ? e.Wait(ms) : Event::WaitAny({&e, &other}, ms) >= 0);
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_GE(took, std::chrono::milliseconds(ms)) << ms;
            EXPECT_LT(took, std::chrono::milliseconds(ms + 2000)) << ms;
        }
    }
    // Half a millisecond is included on purpose: a wait cut to 25 whole milliseconds would return
    // 0.5 ms before this deadline.
    const int64_t deadline = platform::sys::MonotonicNs() + 25'500'000;
    EXPECT_FALSE(e.WaitUntilNs(deadline));
    EXPECT_GE(platform::sys::MonotonicNs(), deadline);
    EXPECT_FALSE(e.WaitUntilNs(deadline - 1'000'000'000));  // a passed deadline does not wait
    e.Set();
    EXPECT_TRUE(e.WaitUntilNs(platform::sys::MonotonicNs() + 1'000'000'000));
}

TEST(Event, WaitAnyReturnsTheSetEventAndWakesFromAnotherThread) {
    Event a, b(true);
    EXPECT_EQ(Event::WaitAny({&a, &b}, 0), -1);
    b.Set();
    EXPECT_EQ(Event::WaitAny({&a, &b}, 0), 1);
    // b is manual reset and stays set after WaitAny reported it; left set, it would end the next
    // call at once instead of a.
    b.Reset();
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        a.Set();
    });
    EXPECT_EQ(Event::WaitAny({&a, &b}, 5000), 0);
    setter.join();
    EXPECT_FALSE(a.IsSet());  // consumed
}

TEST(Event, AutoResetReleasesExactlyOneOfManyWaiters) {
    Event e;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    // One waiter takes the event and adds 1, the other three run into their 300 ms and add 0. A
    // thread that starts after Set changes nothing, since the event stays set until one wait takes
    // it.
    for (int i = 0; i < 4; ++i) waiters.emplace_back([&] { woken += e.Wait(300) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    e.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 1);
}
