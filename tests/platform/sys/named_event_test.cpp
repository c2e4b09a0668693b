/*
 * Checks an event that is shared by name: one object creates it, others open it by the same name,
 * in this process or in a forked one. A Set is remembered in a shared word until one Wait takes
 * it, so setter and waiter need not meet in time. The last test writes to that word directly
 * through a SharedSection.
 */
#include "platform/sys/named_event.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sys/clock.h"

using platform::sys::NamedEvent;

namespace {

TEST(NamedEvent, AutoResetsAndTwoSetsBeforeAWaitWakeOnce) {
    NamedEvent made, seen;
    ASSERT_TRUE(made.Create("kv_event_reset"));
    ASSERT_TRUE(seen.Open("kv_event_reset"));
    EXPECT_FALSE(seen.Wait(0)) << "created not set";
    made.Set();
    made.Set();
    EXPECT_TRUE(seen.Wait(0));
    EXPECT_FALSE(seen.Wait(0));
    const int64_t start = platform::sys::MonotonicNs();
    EXPECT_FALSE(seen.Wait(30));
    EXPECT_GE(platform::sys::MonotonicNs() - start, 30 * 1000000) << "a timed wait never ends early";
}

TEST(NamedEvent, SetInOneProcessWakesAWaiterInAnother) {
    NamedEvent made;
    ASSERT_TRUE(made.Create("kv_event_cross"));
    const pid_t child = fork();
    if (child == 0) {
        NamedEvent seen;
        // The child reports through its exit code, and _exit keeps it from running the test
        // program's own exit handlers. The 20 s only bound a failure.
        _exit(seen.Open("kv_event_cross") && seen.Wait(20000) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    made.Set();  // latched until the child takes it, whether or not it waits yet
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedEvent, AWaiterSleepsUntilSetAndAnyGarbageInTheWordCountsAsSet) {
    NamedEvent made, seen;
    ASSERT_TRUE(made.Create("kv_event_sleep"));
    ASSERT_TRUE(seen.Open("kv_event_sleep"));
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        made.Set();
    });
    EXPECT_TRUE(seen.Wait(20000));
    setter.join();
    platform::sys::SharedSection word;
    ASSERT_TRUE(word.Open("kv_event_sleep", 4));
    // Neither 0 nor a count of sets, yet one Wait takes it and clears the word, so the second Wait
    // finds nothing.
    word.Data()[0] = 0x7F;
    EXPECT_TRUE(seen.Wait(0));
    EXPECT_FALSE(seen.Wait(0));
    // Neither created nor opened: Set does nothing and Wait reports false.
    NamedEvent closed;
    closed.Set();
    EXPECT_FALSE(closed.Wait(0));
}

}  // namespace
