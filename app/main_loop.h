#pragma once
// The periodic work of the main loop: one step every 200 ms while the quit event is not set.
// The tasks are given as callbacks and the time comes from an injectable clock, so a test can
// drive the loop by hand.
#include <cstdint>
#include <functional>

#include "platform/sys/clock.h"
#include "platform/sys/event.h"

namespace kestrava {

struct MainLoopTasks {
    std::function<void()> initChatNotifier;       // once, after more than 2 s
    std::function<bool()> hasBroadcaster;          // the update check waits for none
    std::function<void()> checkForUpdate;          // once per run
    std::function<void()> sendPing;                // after every more than 540 s
    std::function<void()> sendQueuedAnalytics;     // every step, in this order ...
    std::function<void()> updateRecentThumbnails;
    std::function<void(int64_t now)> writeMemoryReport;     // ... each report decides by its
    std::function<void(int64_t now)> writeStreamStatistics; // own interval
};

class CMainLoop {
public:
    static constexpr uint32_t kStepMs = 200;
    static constexpr int64_t kNotifierDelaySeconds = 2;
    static constexpr int64_t kPingSeconds = 540;

    CMainLoop(platform::sys::IClock& clock, MainLoopTasks tasks);

    // Takes the start time of the loop (also the time of the last ping).
    void Start();
    // One step at the clock's current time.
    void Step();
    // Steps every kStepMs until the quit event is set; `poll` runs before each step (it may set
    // the event itself).
    void Run(platform::sys::Event& quit, const std::function<void()>& poll);

    // Whole seconds on the loop's clock.
    int64_t NowSeconds() const;

private:
    platform::sys::IClock& clock_;
    MainLoopTasks tasks_;
    int64_t start_ = 0;
    int64_t lastPing_ = 0;
    bool notifierDone_ = false;
    bool updateDone_ = false;
};

}  // namespace kestrava
