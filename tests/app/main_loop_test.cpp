/*
 * Runs the main loop on a clock moved by hand, so twenty minutes pass at once, and checks in which
 * second each task ran. The tasks only note the elapsed time, and each step moves the clock before
 * the loop reads it.
 */
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Steps the loop every 200 ms of a hand-driven clock and records at which second each task ran.
struct LoopRun {
    platform::sys::ManualClock clock{1000LL * 1000000000};
    std::vector<int64_t> notifier, update, ping, memory;
    bool broadcasting = false;
    // Declared last because its tasks write to the members above, which must exist first.
    kestrava::CMainLoop loop{clock, Tasks()};

    kestrava::MainLoopTasks Tasks() {
        kestrava::MainLoopTasks tasks;
        tasks.initChatNotifier = [this] { notifier.push_back(Elapsed()); };
        tasks.hasBroadcaster = [this] { return broadcasting; };
        tasks.checkForUpdate = [this] { update.push_back(Elapsed()); };
        tasks.sendPing = [this] { ping.push_back(Elapsed()); };
        tasks.writeMemoryReport = [this](int64_t) { memory.push_back(Elapsed()); };
        return tasks;
    }
    int64_t Elapsed() const { return clock.Ns() / 1000000000 - 1000; }
    void RunFor(int64_t seconds) {
        for (int64_t step = 0; step < seconds * 5; ++step) {
            clock.AdvanceMs(kestrava::CMainLoop::kStepMs);
            loop.Step();
        }
    }
};

}  // namespace

TEST(MainLoop, NotifierOnceAfterTwoSecondsPingAfterEveryMoreThan540Seconds) {
    LoopRun run;
    run.loop.Start();
    run.RunFor(1200);
    EXPECT_EQ(run.notifier, std::vector<int64_t>{3});
    // More than 540 whole seconds means 541, and the next interval counts from that ping: 541 +
    // 541 = 1082.
    EXPECT_EQ(run.ping, (std::vector<int64_t>{541, 1082}));
    EXPECT_EQ(run.memory.size(), 1200u * 5);  // the report decides its own interval
}

TEST(MainLoop, UpdateCheckOnceAndOnlyWithoutBroadcaster) {
    LoopRun run;
    run.broadcasting = true;
    run.loop.Start();
    run.RunFor(10);
    EXPECT_TRUE(run.update.empty());
    run.broadcasting = false;
    run.RunFor(10);
    ASSERT_EQ(run.update.size(), 1u);
    // The check is put off during the broadcast, not lost: it runs on the first step afterwards,
    // at 10.2 seconds.
    EXPECT_EQ(run.update[0], 10);
}

TEST(MainLoop, RunStepsUntilQuitEventIsSet) {
    LoopRun run;
    platform::sys::Event quit(true, false);
    int polls = 0;
    run.loop.Start();
    run.loop.Run(quit, [&] {
        if (++polls == 3) quit.Set();
    });
    EXPECT_EQ(polls, 3);
    // The third poll sets the event, and the loop ends without taking a third step.
    EXPECT_EQ(run.memory.size(), 2u);
}
