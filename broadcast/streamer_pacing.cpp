#include <algorithm>

#include "base/logfile.h"
#include "broadcast/engine/engine.h"
#include "broadcast/pacing_rule.h"
#include "broadcast/streamer_core.h"
#include "platform/ui/message_box.h"

namespace bcast {
namespace {

constexpr int64_t kIdlePassMs = 20;
constexpr int64_t kNsPerMs = 1000000;
// Length of one audio block: 1024 sample frames at 44100 Hz.
constexpr double kAudioBlockSeconds = 0.023219954648526078;

// Sleeps on the streamer's clock in slices, so a stop request ends any wait within one slice.
// True when stop was requested.
bool SleepUnlessStopped(platform::sys::IClock& clock, const platform::sys::StopToken& stop, int64_t ms) {
    while (ms > 0 && !stop.StopRequested()) {
        const int64_t slice = std::min(ms, kIdlePassMs);
        clock.SleepNs(slice * kNsPerMs);
        ms -= slice;
    }
    return stop.StopRequested();
}

bool Streaming(const StreamerCore& core) {
    std::lock_guard<std::mutex> guard(core.targetsLock);
    return core.AnyStreamActive() || core.Recording();
}

double CurrentInterval(const StreamerCore& core) {
    std::lock_guard<std::mutex> guard(core.frameLock);
    return PacingIntervalMs(core.format);
}

// The zeroed first frame of the format's size; false when the format has no picture.
bool PrepareFrame(StreamerCore& core) {
    std::lock_guard<std::mutex> guard(core.frameLock);
    const int64_t width = core.format.width, height = core.format.height;
    if (width <= 0 || height <= 0) return false;
    try {
        core.frame = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    } catch (const std::exception&) {
        return false;  // an impossible size fails like a missing one
    }
    return true;
}

}  // namespace

void RunPacing(StreamerCore& core, const platform::sys::StopToken& stop) {
    platform::sys::IClock& clock = core.clock;
    core.videoClockMs = 0;
    core.audioBlocks = 0;
    double interval = CurrentInterval(core);
    if (!PrepareFrame(core)) {
        // Shown without waiting: nothing can be paced for this streamer's life anyway.
        platform::ui::GetMessageBox().ShowAsync(platform::ui::kNoWindow, "Stream initialization failed",
                                                "Kestrava", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
        return;
    }
    int64_t t0 = clock.Ns();
    int64_t n = 0;
    int64_t m = 0;
    while (!stop.StopRequested()) {
        if (!Streaming(core)) {
            clock.SleepNs(kIdlePassMs * kNsPerMs);
            t0 = clock.Ns();
            n = 0;
            interval = CurrentInterval(core);
            continue;
        }
        if (n == 0) g_logfile.PrintA("Streaming started");
        PacingDecision decision = DecidePacing({n, t0, clock.Ns(), core.audioClockMs, interval});
        core.videoClockMs = decision.elapsedMs;
        while (decision.action == PacingAction::kWait) {
            if (SleepUnlessStopped(clock, stop, decision.waitMs)) break;
            decision = DecidePacing({n, t0, clock.Ns(), core.audioClockMs, interval});
        }
        if (decision.action == PacingAction::kWait) break;  // stopped while waiting
        core.HandOff(decision);
        t0 += decision.t0ShiftNs;
        n = decision.nextN;
        if (decision.action != PacingAction::kSkip) m = n;
    }
    g_logfile.PrintA("Streamed audio duration: %llu secs",
                     static_cast<unsigned long long>(static_cast<double>(core.audioBlocks) * kAudioBlockSeconds));
    g_logfile.PrintA("Streamed video duration: %llu secs",
                     static_cast<unsigned long long>(static_cast<double>(m) * interval / 1000.0));
    g_logfile.PrintA("Streaming finished");
    core.videoClockMs = 0;
    core.audioBlocks = 0;
}

}  // namespace bcast
