#pragma once
// The records that carry broadcasting data between the core, the streamer and the engine. Each
// owns its texts and dictionaries and copies them deeply.
#include "base/str_dict.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The picture and sound the streamer and the engine receive. The frame rate is num / den.
struct StreamFormat {
    int64_t width = 0;
    int64_t height = 0;
    int64_t frameRateNum = 0;
    int64_t frameRateDen = 1;
    int64_t channels = 0;
    int64_t bitsPerSample = 0;
    int64_t sampleRate = 0;

    bool operator==(const StreamFormat&) const = default;
};

// The fraction every producer uses for a rate: (integer part of (rate + 0.001) x 100) / 100,
// so 29.97 is 2997/100.
void SetFrameRate(int64_t& num, int64_t& den, double rate);

// The format of every output: the picture's size and rate as given (the rate as SetFrameRate
// writes it), the sound stereo, 16-bit, at 44100 Hz.
StreamFormat StandardStreamFormat(int64_t width, int64_t height, double frameRate);

// Everything one output needs. Copies are deep; absent texts stay absent in copies.
struct StreamSettings {
    // Members are destroyed in reverse order: audio options and codec, video options and codec,
    // format name, URL.
    std::optional<std::string> url;  // rtmp(s), "tee:", ws(s) URL or a recording file path
    std::optional<std::string> formatName;  // overrides the container chosen from the URL when not empty
    StreamFormat format;
    std::optional<std::string> videoCodec;  // "libx264", "h264_nvenc", ...
    CStrDict videoOptions;
    std::optional<std::string> audioCodec;  // "libfdk_aac"
    CStrDict audioOptions;
};

// Frees one (codec name, options) pair: the dictionary first, then the name.
void FreeCodecSettings(std::optional<std::string>& codec, CStrDict& options);

// Streamer states of a stream.
enum StreamerState : int32_t {
    kStreamConnecting = 1,
    kStreamLive = 2,
    kStreamPaused = 3,
    kStreamDisconnecting = 4,
    kStreamClosed = 5,
    kStreamError = 6,
    kStreamRestartPending = 7,
};

// Flags of a stream target.
enum StreamTargetFlags : uint32_t {
    kTargetStarted = 1u << 0,      // meant to run; StartAllStreams starts exactly these
    kTargetNoAutoRestart = 1u << 1,  // the file recorder carries it
    kTargetAutoRestart = 1u << 2,
};

constexpr int32_t kNoEngineOutput = INT32_MIN;

// The streamer's record of one stream.
struct StreamTarget {
    int32_t outputId = kNoEngineOutput;
    uint32_t flags = 0;
    int32_t state = kStreamClosed;
    std::string statusText;
    StreamSettings settings;
};

// The statistics of one engine output.
struct StreamStats {
    uint64_t packets = 0;            // handed to the muxer, audio and video
    uint64_t averageBitRate = 0;     // bits per second since the header
    uint64_t intervalBitRate = 0;    // bits per second since the previous request
    uint64_t failedWrites = 0;
    uint64_t videoBytes = 0;
    uint64_t audioBytes = 0;
    uint64_t intervalAudioBytes = 0;
    uint64_t intervalVideoBytes = 0;
    uint64_t audioQueued = 0;
    uint64_t videoQueued = 0;
    uint64_t headerTick = 0;         // ms tick at which the header was written
    uint64_t lastRequestTick = 0;    // ms tick of the previous request (the header's until then)
    uint64_t droppedPictures = 0;    // composed pictures its encoder had no room for
};

// What the engine hands to the streamer's status callback. The text belongs to the engine and
// is valid only during the call.
struct StreamStatusEvent {
    int32_t outputId = -1;  // -1: no output
    int32_t code = 0;
    const char* text = nullptr;
    StreamStats stats;
};

// Event kinds of the status callback and output state codes of a state event (kind 4).
enum StreamEventKind : int32_t { kEventNone = 0, kEventLog = 1, kEventWarning = 2, kEventError = 3, kEventState = 4 };
enum OutputState : int32_t {
    kOutputNone = 0,
    kOutputOpening = 1,
    kOutputOpened = 2,
    kOutputAlive = 3,
    kOutputPaused = 4,
    kOutputClosing = 5,
    kOutputClosed = 6,
    kOutputError = 7,
};

// Log names: "none", "log", "warning", "error", "state", else "unknown".
const char* StreamEventKindName(int32_t kind);
// Log names: "none", "opening", "opened", "alive", "paused", "closing", "closed", "error", else "unknown".
const char* StreamStateName(int32_t code);

// One engine event on its way from an engine thread to the UI thread (WM_STREAM_EVENT, then
// ACTION_STREAM_EVENT). The message that carries it owns it.
struct StreamEventMessage {
    int32_t outputId = -1;
    int32_t state = 0;  // kOutputError for an error event, else the event's output state
    std::string text;
    std::unique_ptr<StreamStats> stats;  // null when the event had none
};
