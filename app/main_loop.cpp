/*
 * Runs the program's recurring tasks on the calling thread. Start has to come before Run or Step,
 * because the notifier delay and the ping interval count from the time it stores. Run then repeats
 * the poll, a wait on the quit event and a Step, which calls whatever is due.
 */
#include "app/main_loop.h"

#include <utility>

namespace kestrava {

namespace {

template <typename F, typename... Args>
void Call(const F& task, Args... args) {
    if (task) task(args...);
}

}  // namespace

CMainLoop::CMainLoop(platform::sys::IClock& clock, MainLoopTasks tasks) : clock_(clock), tasks_(std::move(tasks)) {}

int64_t CMainLoop::NowSeconds() const { return clock_.Ns() / 1000000000; }

void CMainLoop::Start() {
    start_ = NowSeconds();
    lastPing_ = start_;
}

void CMainLoop::Step() {
    const int64_t now = NowSeconds();
    // Strict comparison of whole seconds: started at 100, it does not fire at 102 (2 > 2 is false)
    // but at 103.
    if (!notifierDone_ && now - start_ > kNotifierDelaySeconds) {
        notifierDone_ = true;
        Call(tasks_.initChatNotifier);
    }
    if (!updateDone_ && !(tasks_.hasBroadcaster && tasks_.hasBroadcaster())) {
        updateDone_ = true;  // set before the check: a check that throws is not repeated
        Call(tasks_.checkForUpdate);
    }
    if (now - lastPing_ > kPingSeconds) {
        Call(tasks_.sendPing);
        lastPing_ = now;
    }
    Call(tasks_.sendQueuedAnalytics);
    Call(tasks_.updateRecentThumbnails);
    Call(tasks_.writeMemoryReport, now);
    Call(tasks_.writeStreamStatistics, now);
}

void CMainLoop::Run(platform::sys::Event& quit, const std::function<void()>& poll) {
    for (;;) {
        if (poll) poll();
        // Waiting ahead of the step lets a quit event set by the poll end the loop without another
        // step.
        if (quit.Wait(kStepMs)) return;
        Step();
    }
}

}  // namespace kestrava
