/*
 * Checks the order in which a runner works off tasks on its own thread, and how it stops. Tasks
 * write to plain locals without a lock, and the test reads them only after a future or a join has
 * ordered those writes before it.
 */
#include "platform/web/task_runner.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "platform/sys/clock.h"

using platform::web::TaskRunner;

namespace {

TEST(TaskRunner, RunsTasksInPostingOrderAndTimedOnesWhenDue) {
    TaskRunner runner;
    EXPECT_FALSE(runner.Post([] {})) << "not started";
    ASSERT_TRUE(runner.Start("test ui"));
    std::vector<int> order;
    std::promise<void> done;
    const int64_t now = platform::sys::MonotonicNs();
    // Timed tasks in reverse; the later due one still runs after the earlier.
    ASSERT_TRUE(runner.PostAt(now + 60'000'000, [&] { order.push_back(101); done.set_value(); }));
    ASSERT_TRUE(runner.PostAt(now + 30'000'000, [&] {
        order.push_back(100);
        EXPECT_GE(platform::sys::MonotonicNs(), now + 30'000'000);
    }));
    // Posted last but due at once, so they fill places 0 to 99 before the timed tasks add 100 and
    // 101.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(runner.Post([&, i] { order.push_back(i); }));
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(order.size(), 102u);
    for (int i = 0; i < 102; ++i) EXPECT_EQ(order[i], i);
}

TEST(TaskRunner, StopRunsWhatWasPostedRefusesTheRestAndNotFromItsOwnThread) {
    TaskRunner runner;
    ASSERT_TRUE(runner.Start("test ui"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int ran = 0;
    bool stopFromInside = true;
    // Holds the thread until everything below is queued.
    runner.Post([&] {
        released.wait();
        // Stop on the runner's own thread would wait for itself, so it returns false.
        stopFromInside = runner.Stop(100);
    });
    for (int i = 0; i < 10; ++i) runner.Post([&] { ++ran; });
    bool timedRan = false;
    // Due in 60 seconds, far beyond the 10 Stop may take.
    runner.PostAt(platform::sys::MonotonicNs() + 60'000'000'000, [&] { timedRan = true; });
    std::thread stopper([&] { EXPECT_TRUE(runner.Stop(10000)); });
    release.set_value();
    stopper.join();
    EXPECT_FALSE(stopFromInside);
    EXPECT_EQ(ran, 10);
    EXPECT_FALSE(timedRan) << "a timed task not due is dropped";
    EXPECT_FALSE(runner.Post([] {}));
    EXPECT_FALSE(runner.OnThread());
}

}  // namespace
