/*
 * Checks a thread wrapper whose work receives a StopToken and is expected to watch it. StopAndJoin
 * asks for a stop and waits up to a limit; work that has not ended by then is detached and runs on
 * by itself. After a join the same object can be started again.
 */
#include "platform/sys/thread.h"
#include "tests/tools/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::sys::StopToken;
using platform::sys::Thread;

TEST(Thread, StopsCooperativelyWithinBound) {
    Thread t;
    std::atomic<int> loops{0};
    ASSERT_TRUE(t.Start("worker", [&](const StopToken& stop) {
        while (!stop.SleepFor(10)) ++loops;
    }));
    // A second Start is refused while the first worker still runs.
    EXPECT_FALSE(t.Start("again", [](const StopToken&) {}));
    // Under load the first pass may come late: wait for it (bounded) instead of a fixed nap.
    kvtest::WaitUntil([&] { return loops.load() > 0; });
    EXPECT_TRUE(t.StopAndJoin(2000));
    EXPECT_FALSE(t.Joinable());
    EXPECT_GT(loops.load(), 0);
}

TEST(Thread, ThreadThatIgnoresStopIsDetachedAndItsStateOutlivesTheObject) {
    // The worker outlives the Thread object, so it holds these flags by shared ownership instead
    // of by reference.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        Thread t;
        t.Start("stubborn", [release, finished](const StopToken& stop) {
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(stop.StopRequested());  // the token stays valid after detaching
            finished->store(true);
        });
        EXPECT_FALSE(t.StopAndJoin(50));
        EXPECT_FALSE(t.Joinable());
    }
    release->store(true);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return finished->load(); }));
}

TEST(Thread, JoinOfNeverStartedThreadSucceeds) {
    Thread t;
    // With nothing to wait for, even a limit of 0 succeeds.
    EXPECT_TRUE(t.Join(0));
    EXPECT_TRUE(t.Finished());
}

TEST(Thread, CanRestartAfterJoin) {
    Thread t;
    std::atomic<int> runs{0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(t.Start("again", [&](const StopToken&) { ++runs; }));
        EXPECT_TRUE(t.Join(2000));
    }
    EXPECT_EQ(runs.load(), 2);
}
