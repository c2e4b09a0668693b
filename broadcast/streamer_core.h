#pragma once
// What a streamer shares with its pacing thread (not for callers outside the streamer). The
// pacing thread holds it by shared_ptr, so a thread detached after its time-out stays safe.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "broadcast/pacing_rule.h"
#include "broadcast/stream_records.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace bcast {

struct StreamerCore {
    StreamerCore(platform::sys::IClock& clock, std::atomic<int64_t>* lastFrameStamp, const StreamFormat& format)
        : clock(clock), lastFrameStamp(lastFrameStamp), format(format) {}

    platform::sys::IClock& clock;
    std::atomic<int64_t>* lastFrameStamp;

    mutable std::mutex frameLock;  // frame, frameComposedNs, frameFresh, spareFrames and format
    // The latest packed BGR frame. The encoders share it once handed off: it is then replaced,
    // never written.
    std::shared_ptr<std::vector<uint8_t>> frame;
    int64_t frameComposedNs = 0;  // when it was composed, on `clock`
    bool frameFresh = false;      // kept since the pacing thread last took a frame
    // Set (auto-reset) by each kept frame: the canvas's pass sets the pacing thread's pace.
    platform::sys::Event frameKept{false};
    // Frames replaced while the encoders held them, reused once the encoders let go: a steady
    // stream allocates no frame buffers (a new block of megabytes per frame, freed on the
    // encoders' threads, left the allocator's arenas growing). At most kSpareFrames.
    std::vector<std::shared_ptr<std::vector<uint8_t>>> spareFrames;
    static constexpr size_t kSpareFrames = 4;
    StreamFormat format;

    std::atomic<int64_t> videoClockMs{0};
    std::atomic<uint64_t> audioBlocks{0};
    std::atomic<int64_t> audioClockMs{0};

    mutable std::mutex targetsLock;  // targets and recorder; never held across an engine call
    std::vector<std::shared_ptr<StreamTarget>> targets;
    StreamTarget recorder;

    // With targetsLock held. Target(i) is null for a bad index; TargetOrRecorder also accepts the
    // recorder index.
    StreamTarget* Target(int32_t index) const;
    StreamTarget* TargetOrRecorder(int32_t index);
    const StreamTarget* TargetOrRecorder(int32_t index) const;
    bool AnyStreamActive() const;
    bool Recording() const { return recorder.outputId != kNoEngineOutput; }

    // Copies a frame into the latest-frame buffer, replacing the buffer (by a spare nobody holds,
    // else a new one) when its size differs or an encoder still holds it, and wakes the pacing
    // thread. `composedNs` is when the picture was composed on `clock`; a time that is not in
    // the last second (a caller on another clock, or none) counts as now.
    void KeepFrame(const uint8_t* pixels, size_t byteCount, int64_t composedNs = 0);
    struct TakenFrame {
        std::shared_ptr<std::vector<uint8_t>> frame;
        int64_t composedNs = 0;
    };
    // The latest frame for the pacing thread: with its composition time when it is new since the
    // last take, else (the same picture again) with `nowNs`.
    TakenFrame TakeFrame(int64_t nowNs);
    // Hands a frame to the engine at the stamp, storing the application's last-frame stamp first.
    void HandOff(const std::shared_ptr<std::vector<uint8_t>>& picture, int64_t stampMs);

private:
    // With frameLock held: puts the held latest frame aside and gives a buffer of byteCount
    // bytes that only this object holds.
    std::shared_ptr<std::vector<uint8_t>> UnheldBuffer(size_t byteCount);
};

// The pacing thread's body: runs until `stop`, then logs the streamed durations.
void RunPacing(StreamerCore& core, const platform::sys::StopToken& stop);

}  // namespace bcast
