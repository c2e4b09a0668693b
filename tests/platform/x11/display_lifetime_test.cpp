// Many threads opening, using and closing their own displays at once, as capture threads and the
// user interface's thread do when sources start and stop: nothing one thread frees is written by
// another (before, this corrupted the heap within a few hundred rounds).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/x11/change_watch.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"

namespace {

TEST(DisplayLifetime, ThreadsOpeningUsingAndClosingDisplaysAtOnceLeaveTheHeapIntact) {
    if (!platform::x11::Connection().Valid()) GTEST_SKIP() << "needs the X server of scripts/test";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&failures, t] {
            for (int round = 0; round < 150; ++round) {
                platform::x11::Connection connection;
                if (!connection.Valid()) {
                    ++failures;
                    continue;
                }
                // Half meet RandR through the monitor list, half through a change watch.
                if (t % 2 == 0) {
                    if (platform::x11::ListMonitors(connection).empty()) ++failures;
                } else {
                    const platform::x11::ChangeWatch watch(connection);
                    if (!watch.Valid()) ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
