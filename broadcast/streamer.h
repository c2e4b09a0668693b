#pragma once
// The broadcaster as the application core drives it: one latest frame paced out to the engine,
// mixed audio blocks, one stream target per broadcast channel and the file recorder.
//
// Indices address the target list (0 .. GetStreamCount() - 1) or, where an operation says so, the
// file recorder at kRecorderIndex. A bad index is never an error: the operation returns false, 0
// or kNoEngineOutput and changes nothing. Status and flag values are StreamerState and
// StreamTargetFlags of stream_records.h.
#include <cstddef>
#include <cstdint>

#include "broadcast/stream_records.h"

namespace bcast {

inline constexpr int32_t kRecorderIndex = 0x10000000;

// (event kind, event, context), called on engine threads; the event's text is valid during the call.
using StreamStatusCallback = void (*)(int32_t kind, const StreamStatusEvent& event, void* context);

class IStreamer {
public:
    virtual ~IStreamer() = default;

    // Copies the format, hands the restream settings (may be null) to the engine's restream state
    // and sets the engine's format, which stops every encoder configuration. Always true.
    virtual bool SetFormat(const StreamFormat& format, const StreamSettings* restreamSettings) = 0;
    // Replaces the process-wide status callback and its context.
    virtual void SetStatusCallback(StreamStatusCallback callback, void* context) = 0;
    virtual void SetUserValue(int32_t value) = 0;
    // Keeps a copy of the newest packed 24-bit BGR frame and hands it on; the stamp is when it was
    // composed, in ms of the streamer's clock (the monotonic clock); one outside the last second
    // counts as now.
    virtual void SetVideoFrame(const uint8_t* pixels, size_t byteCount, int64_t stampMs) = 0;
    // Stamps a mixed block from the block counter and queues one copy; 0 when dropped.
    virtual int PushAudio(const uint8_t* samples, size_t byteCount, int64_t stampMs) = 0;
    // Appends a closed target; returns its index.
    virtual int32_t AddStream(const StreamSettings& settings, uint32_t flags) = 0;
    virtual bool StartStream(int32_t index) = 0;
    virtual bool StopStream(int32_t index, bool remove) = 0;
    virtual bool PauseStream(int32_t index) = 0;   // also the recorder
    virtual bool ResumeStream(int32_t index) = 0;  // also the recorder
    virtual bool StartAllStreams() = 0;
    virtual bool StopAllStreams() = 0;
    virtual int32_t GetStreamCount() const = 0;  // the recorder not counted
    // The engine output id; with `settings` also a copy of the target's settings (untouched for a
    // bad index). Also the recorder.
    virtual int32_t GetStreamId(int32_t index, StreamSettings* settings) const = 0;
    virtual bool GetStreamStats(int32_t index, StreamStats& stats) = 0;  // also the recorder
    // `text` may be null (the status text then stays). Also the recorder.
    virtual void SetStreamState(int32_t index, int32_t state, const char* text) = 0;
    // The state (0 for a bad index); with a buffer of `length` bytes also the status text, cut to
    // length - 1 bytes on a character boundary and zero-terminated. Also the recorder.
    virtual int32_t GetStreamState(int32_t index, char* buffer, size_t length) const = 0;
    virtual uint32_t GetStreamFlags(int32_t index) const = 0;  // also the recorder
    virtual bool IsAnyStreamActive() const = 0;
    virtual bool StartFileRecorder(const StreamSettings& settings) = 0;
    virtual bool StopFileRecorder() = 0;
    virtual bool IsRecording() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsAutoRestart(int32_t index) const = 0;
    virtual bool GetUserFlag() const = 0;
    virtual void SetRestreamMode(bool on) = 0;
    virtual int GetOutputCount() const = 0;  // live engine outputs
};

}  // namespace bcast
