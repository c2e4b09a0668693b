#pragma once
// Where the composed frames go: the core's answer to each scene's memory renderer. On the
// canvas thread, the predicate tells the renderer whether frames are wanted (a broadcaster
// exists, or a reader has opened a size of the virtual camera) and the callback hands each
// frame to the broadcaster while it streams or records, and to the virtual-camera output.
// The output is made on the canvas thread by whichever of the two comes first; when the camera
// cannot be bound, each of the two gives up for the rest of the run after one attempt.
//
// The broadcaster is created and deleted on other threads under the streams lock, which the
// stream starter holds for long: the canvas thread never takes that lock. It reaches the
// broadcaster through an atomically swapped shared pointer instead, and RemoveStreamer returns
// the broadcaster only after the canvas thread has let go of it, so the broadcaster is always
// deleted by its owner and never while a frame is being handed to it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sys/clock.h"
#include "platform/sys/shared_slot.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/virtual_driver_interface.h"

namespace kestrava {

// What the hand-off uses of the broadcaster.
class IFrameStreamer {
public:
    virtual ~IFrameStreamer() = default;
    virtual bool IsAnyStreamActive() = 0;
    virtual bool IsRecording() = 0;
    // Keeps a copy of the newest packed 24-bit BGR frame (byte count = width x height x 3),
    // composed at `composedMs` (ms of the monotonic clock).
    virtual void SetVideoFrame(const uint8_t* pixels, int32_t byteCount, int64_t composedMs) = 0;
};

class FrameHandoff {
public:
    explicit FrameHandoff(platform::sys::IClock& clock) : clock_(clock) {}
    ~FrameHandoff() { DestroyOutput(); }
    FrameHandoff(const FrameHandoff&) = delete;
    FrameHandoff& operator=(const FrameHandoff&) = delete;

    // Streams lock held: makes the broadcaster reachable and sets its start and latest stamps.
    // False, changing nothing, while another broadcaster is installed.
    bool InstallStreamer(std::shared_ptr<IFrameStreamer> streamer);
    // Streams lock held: makes the broadcaster unreachable and returns it once no frame is
    // being handed to it; the caller deletes it. Null when none was installed.
    std::shared_ptr<IFrameStreamer> RemoveStreamer();
    bool HasStreamer() const { return !streamer_.Empty(); }

    // Canvas thread: the frame callback and the frames-wanted predicate. `composedNs` is the
    // frame clock's time of the pass (0: now on this object's clock).
    void OnFrame(const vcapture::FrameReadyInfo& frame, int64_t composedNs = 0);
    bool FramesWanted();
    // Milliseconds since the broadcaster's start stamp; stores the reading as the latest stamp.
    int64_t GetTimeMs();
    // Whole seconds from the broadcaster's start stamp to the latest stamp (the stream time
    // the user interface shows).
    int64_t StreamTimeSeconds() const { return (latestStamp_ - startStamp_) / 1000000000; }
    // The latest stamp, for the broadcaster's pacing thread to store before each frame it sends.
    std::atomic<int64_t>& LatestStamp() { return latestStamp_; }

    // At the end of the run, once no canvas thread sends any more: destroys the output.
    void DestroyOutput();

private:
    // Makes and binds the output unless it exists or this call site failed before.
    void CreateOutputOnce(std::atomic<bool>& failed);

    platform::sys::IClock& clock_;
    platform::sys::SharedSlot<IFrameStreamer> streamer_;
    platform::sys::SharedSlot<vcapture::CVirtualDriverInterface> output_;
    // Performance-counter stamps (nanoseconds): the broadcaster's start and the latest reading.
    std::atomic<int64_t> startStamp_{0};
    std::atomic<int64_t> latestStamp_{0};
    // One per call site; set at most once, never cleared during the run.
    std::atomic<bool> callbackFailed_{false};
    std::atomic<bool> predicateFailed_{false};
};

// The memory renderers' frame callback: the context is the application object.
void MemoryRendererCallback(const vcapture::FrameReadyInfo* frame, void* context);
// The memory renderers' frames-wanted predicate (1 wanted, 0 not), for the one application
// object; 0 without one.
int32_t FramesWanted();

}  // namespace kestrava
