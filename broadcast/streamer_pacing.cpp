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

// The canvas's passes set the pace. A picture that does not come within this long (no canvas
// runs, or it stalls) is replaced by the latest one again, so the stream goes on; shorter gaps
// are filled by the encoders from the stamps.
int64_t StallNs(double intervalMs) {
    return std::max<int64_t>(static_cast<int64_t>(4.0 * intervalMs * kNsPerMs), 100 * kNsPerMs);
}

// Waits for the next kept picture, or until the stall time passed. True when stop was requested.
bool WaitForFrame(StreamerCore& core, const platform::sys::StopToken& stop, int64_t stallNs) {
    platform::sys::IClock& clock = core.clock;
    const int64_t deadline = clock.Ns() + stallNs;
    while (!stop.StopRequested()) {
        const int64_t now = clock.Ns();
        if (now >= deadline) return false;
        // In slices, so a stop request ends the wait within one slice.
        if (clock.WaitUntil(core.frameKept, std::min(deadline, now + kIdlePassMs * kNsPerMs))) return false;
    }
    return true;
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
    // The sound's block count is not reset here: the mixer may already be pushing while this
    // thread starts, and each period resets it when streaming begins.
    core.videoClockMs = 0;
    double interval = CurrentInterval(core);
    if (!PrepareFrame(core)) {
        // Shown without waiting: nothing can be paced for this streamer's life anyway.
        platform::ui::GetMessageBox().ShowAsync(platform::ui::kNoWindow, "Stream initialization failed",
                                                "Kestrava", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
        return;
    }
    bool inPeriod = false;
    bool aligned = false;
    int64_t t0 = 0;
    int64_t lastSlot = -1;
    int64_t lastStamp = -1;  // of the last period, for the closing log line
    while (!stop.StopRequested()) {
        if (!Streaming(core)) {
            clock.SleepNs(kIdlePassMs * kNsPerMs);
            inPeriod = false;
            interval = CurrentInterval(core);
            continue;
        }
        if (!inPeriod) {
            // A new period: pictures and sound both count from here. Its first picture (the
            // latest one, whatever its age) goes at once with the stamp 0.
            g_logfile.PrintA("Streaming started");
            inPeriod = true;
            aligned = false;
            t0 = clock.Ns();
            lastSlot = -1;
            lastStamp = -1;
            core.audioBlocks = 0;
            core.audioClockMs = 0;
            core.frameKept.Reset();
        } else if (WaitForFrame(core, stop, StallNs(interval))) {
            break;
        }
        const int64_t now = clock.Ns();
        StreamerCore::TakenFrame taken = core.TakeFrame(now);
        if (lastSlot < 0) taken.composedNs = t0;
        if (!aligned && lastSlot >= 0 && taken.composedNs != now) {
            t0 = AlignedPeriodStart(t0, taken.composedNs, interval);
            aligned = true;
        }
        core.videoClockMs = (now - t0) / kNsPerMs;
        const PacingDecision decision = DecidePacing({taken.composedNs, t0, core.audioClockMs, lastSlot, interval});
        t0 += decision.t0ShiftNs;
        if (!decision.send) continue;
        core.HandOff(taken.frame, decision.stampMs);
        lastSlot = decision.slot;
        lastStamp = decision.stampMs;
    }
    g_logfile.PrintA("Streamed audio duration: %llu secs",
                     static_cast<unsigned long long>(static_cast<double>(core.audioBlocks) * kAudioBlockSeconds));
    const double videoMs = lastStamp < 0 ? 0.0 : static_cast<double>(lastStamp) + interval;
    g_logfile.PrintA("Streamed video duration: %llu secs", static_cast<unsigned long long>(videoMs / 1000.0));
    g_logfile.PrintA("Streaming finished");
    core.videoClockMs = 0;
    core.audioBlocks = 0;
}

}  // namespace bcast
