#include "video/compositor/video_threads.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/auto_lock.h"
#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "video/compositor/canvas.h"
#include "video/compositor/frame_clock.h"
#include "video/compositor/frame_pass.h"
#include "video/compositor/video_context.h"

namespace vcapture {

namespace {

using platform::sys::Event;
using platform::sys::StopToken;
using platform::sys::Thread;

std::atomic<float> g_frameRate{30.0f};
std::atomic<uint64_t> g_passes{0};
// The frame clock's time of the last tick, and of the pass now running (monotonic ns).
std::atomic<int64_t> g_tickNs{0};
std::atomic<int64_t> g_passNs{0};

// The running pair, and pairs asked to stop that nobody has waited for yet. The threads of a
// pair share their tick event; a pair that is ending keeps its own while a new canvas makes the
// next pair.
class VideoThreads {
public:
    ~VideoThreads() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            retire();
        }
        joinRetired();
    }

    void start() {
        joinRetired();
        std::lock_guard<std::mutex> lock(lock_);
        if (canvas_) return;
        auto tick = std::make_shared<Event>(false);
        canvas_ = std::make_unique<Thread>();
        clock_ = std::make_unique<Thread>();
        canvas_->Start("canvas", [tick](const StopToken& stop) { CanvasLoop(stop, *tick); });
        clock_->Start("frame clock", [tick](const StopToken& stop) { ClockLoop(stop, *tick); });
    }

    void stop() {
        std::lock_guard<std::mutex> lock(lock_);
        retire();
    }

    void waitForCanvas(uint32_t timeoutMs) {
        Thread* canvas = nullptr;
        {
            std::lock_guard<std::mutex> lock(lock_);
            canvas = canvas_ ? canvas_.get() : (retiredCanvas_ ? retiredCanvas_ : nullptr);
        }
        if (!canvas) return;
        // Only this (UI) thread removes pairs, so the object outlives the wait.
        if (!canvas->Join(timeoutMs)) {
            g_logfile.PrintA("Thread \"%s\" did not end within %u ms; detached", canvas->Name().c_str(), timeoutMs);
            std::lock_guard<std::mutex> lock(lock_);
            retire();
        }
        joinRetired();
    }

    bool running() {
        std::lock_guard<std::mutex> lock(lock_);
        return canvas_ && !canvas_->Finished();
    }

private:
    // Waits (bounded) for the retired threads outside the lock: a retired canvas thread may be
    // in the pass that destroys the last canvas, which stops threads and so takes the lock.
    void joinRetired() {
        std::vector<std::unique_ptr<Thread>> retired;
        {
            std::lock_guard<std::mutex> lock(lock_);
            retired.swap(retired_);
            retiredCanvas_ = nullptr;
        }
        for (auto& thread : retired) StopThread(*thread, 2000);
    }

    // Asks the running pair to stop and moves it to the retired ones.
    void retire() {
        if (!canvas_) return;
        canvas_->RequestStop();
        clock_->RequestStop();
        retiredCanvas_ = canvas_.get();
        retired_.push_back(std::move(canvas_));
        retired_.push_back(std::move(clock_));
    }

    static void ClockLoop(const StopToken& stop, Event& tick) {
        FrameClock clock(platform::sys::SystemClock::Instance(), [] { return double(g_frameRate.load()); });
        while (clock.WaitForTick(stop.StopEvent())) {
            g_tickNs.store(clock.LastTickNs());
            tick.Set();
        }
    }

    static void CanvasLoop(const StopToken& stop, Event& tick) {
        FramePass pass(stop.StopEvent());
        for (;;) {
            // A time-out counts as a tick: the canvas keeps composing when the clock stalls.
            // A pass that overran the clock finds the tick already set and starts at once:
            // late ticks are dropped, never queued.
            const int woke = Event::WaitAny({&stop.StopEvent(), &tick}, 500);
            if (woke == 0) break;
            // The pass stands for its tick's time however late it runs; a pass without a tick
            // stands for now.
            g_passNs.store(woke == 1 ? g_tickNs.load() : platform::sys::MonotonicNs());
            pass.run();
            g_passes.fetch_add(1);
        }
        g_logfile.PrintA("Canvas thread stopped");
    }

    std::mutex lock_;
    std::unique_ptr<Thread> canvas_;
    std::unique_ptr<Thread> clock_;
    std::vector<std::unique_ptr<Thread>> retired_;
    Thread* retiredCanvas_ = nullptr;
};

VideoThreads& Threads() {
    static VideoThreads threads;
    return threads;
}

}  // namespace

float FrameRate() { return g_frameRate.load(); }
void StoreFrameRate(float rate) { g_frameRate.store(rate); }

void StartVideoThreads() { Threads().start(); }
void StopVideoThreads() { Threads().stop(); }
void WaitForCanvasThread(uint32_t timeoutMs) { Threads().waitForCanvas(timeoutMs); }
bool VideoThreadsRunning() { return Threads().running(); }
uint64_t CanvasPassCount() { return g_passes.load(); }
int64_t PassTimeNs() { return g_passNs.load(); }
void SetPassTimeNs(int64_t ns) { g_passNs.store(ns); }

}  // namespace vcapture
