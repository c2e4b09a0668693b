#pragma once
// The broadcaster over the encode-once engine. One pacing thread per instance hands each composed
// frame to the engine as it comes (the canvas sets the pace), stamped with its composition time
// and held back while it runs ahead of the pushed audio blocks' clock; the first instance of the
// process initialises the engine and the last one stops it.
//
// Threads: SetVideoFrame comes from the canvas thread, PushAudio from mixer threads, the target and
// recorder operations from the UI and stream-starter threads (under the application's streams
// lock), the status callback from engine threads. The targets and the recorder are guarded by the
// streamer's own lock, so the pacing thread may read them too; that lock is never held across an
// engine call, so status events raised inside the engine can always reach SetStreamState.
//
//   bcast::CFFStreamer streamer({.lastFrameStamp = &app.lastFrameNs, .format = canvasFormat});
//   streamer.SetFormat(canvasFormat, nullptr);
//   const int32_t index = streamer.AddStream(settings, kTargetStarted);
//   streamer.StartAllStreams();
#include <atomic>
#include <memory>

#include "broadcast/streamer.h"
#include "platform/sys/clock.h"
#include "platform/sys/thread.h"

namespace bcast {

struct StreamerCore;

// The standard format at 1280 x 720 and 25 frames per second.
StreamFormat DefaultStreamerFormat();

struct StreamerSetup {
    // Paces the frames and times the waits of the streamer.
    platform::sys::IClock* clock = &platform::sys::SystemClock::Instance();
    // The application's last-frame stamp (the clock's nanoseconds), stored before each frame is
    // handed to the engine; may be null. It must outlive the streamer.
    std::atomic<int64_t>* lastFrameStamp = nullptr;
    // The format the pacing thread starts with.
    StreamFormat format = DefaultStreamerFormat();
};

// The status callback installed at construction: it keeps nothing.
void StreamerStatusDefault(int32_t kind, const StreamStatusEvent& event, void* context);

class CFFStreamer final : public IStreamer {
public:
    explicit CFFStreamer(const StreamerSetup& setup = {});
    // Stops the pacing thread (detached and logged after 1000 ms), stops every target and, as the
    // last instance, stops the engine.
    ~CFFStreamer() override;
    CFFStreamer(const CFFStreamer&) = delete;
    CFFStreamer& operator=(const CFFStreamer&) = delete;

    bool SetFormat(const StreamFormat& format, const StreamSettings* restreamSettings) override;
    void SetStatusCallback(StreamStatusCallback callback, void* context) override;
    void SetUserValue(int32_t value) override;
    void SetVideoFrame(const uint8_t* pixels, size_t byteCount, int64_t stampMs) override;
    int PushAudio(const uint8_t* samples, size_t byteCount, int64_t stampMs) override;
    int32_t AddStream(const StreamSettings& settings, uint32_t flags) override;
    bool StartStream(int32_t index) override;
    bool StopStream(int32_t index, bool remove) override;
    bool PauseStream(int32_t index) override;
    bool ResumeStream(int32_t index) override;
    bool StartAllStreams() override;
    bool StopAllStreams() override;
    int32_t GetStreamCount() const override;
    int32_t GetStreamId(int32_t index, StreamSettings* settings) const override;
    bool GetStreamStats(int32_t index, StreamStats& stats) override;
    void SetStreamState(int32_t index, int32_t state, const char* text) override;
    int32_t GetStreamState(int32_t index, char* buffer, size_t length) const override;
    uint32_t GetStreamFlags(int32_t index) const override;
    bool IsAnyStreamActive() const override;
    bool StartFileRecorder(const StreamSettings& settings) override;
    bool StopFileRecorder() override;
    bool IsRecording() const override;
    bool IsReady() const override;
    bool IsAutoRestart(int32_t index) const override;
    bool GetUserFlag() const override;
    void SetRestreamMode(bool on) override;
    int GetOutputCount() const override;

    // Stamp of the last audio block (ms) and the pacing thread's last measure of the video clock.
    int64_t AudioClockMs() const;
    int64_t VideoClockMs() const;

private:
    std::shared_ptr<StreamerCore> core_;  // shared with the pacing thread, which may outlive its time-out
    platform::sys::Thread pacing_;
};

}  // namespace bcast
