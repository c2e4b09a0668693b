#pragma once
// The sound server as the audio classes see it: capture devices, capture streams, playback
// through a bounded ring of slots, all in one format (signed 16-bit little-endian stereo,
// 44100 Hz), and captures read as float stereo at a device's own rate. The process uses one
// backend: the sound server by default, or a fake that a test installs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 2;
inline constexpr int kBytesPerFrame = 4;
inline constexpr int kBytesPerSecond = kSampleRate * kBytesPerFrame;

// The capture name of the default output's monitor (what the speakers play).
inline constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";

struct CaptureDevice {
    std::string name;         // what a user reads (the server's description)
    std::string displayName;  // the server's unique source name, used to open it
};

// Receives captured bytes in whole chunks of the size asked for, on the backend's own thread.
using CaptureCallback = std::function<void(const uint8_t* data, size_t bytes)>;

// A running capture. Destroying it stops delivery; no callback runs after the destructor.
class ICaptureStream {
public:
    virtual ~ICaptureStream() = default;
};

// The channels and rate of a device capture; its samples are 32-bit float little-endian,
// interleaved.
struct DeviceFormat {
    int channels = 0;
    int rate = 0;
};

// A capture that its owner reads in its own time, in the format it was opened with. What the
// device records while nobody reads stays in the stream (up to the backlog it was opened with)
// and comes with the next read.
class IDeviceCapture {
public:
    virtual ~IDeviceCapture() = default;
    virtual DeviceFormat Format() const = 0;
    // Appends what was recorded since the last read, in whole frames; never waits. False once
    // the stream has ended (its device went away, the server is gone); nothing is appended then.
    virtual bool Read(std::vector<uint8_t>& out) = 0;
};

// Playback through a fixed ring of slots. The writer fills a slot that is not queued and
// queues it; the stream plays queued slots in ring order and frees each once the server has
// taken it. Nothing here blocks the writer.
class IPlaybackStream {
public:
    static constexpr size_t kSlotCount = 100;
    static constexpr size_t kSlotBytes = 4096;

    virtual ~IPlaybackStream() = default;
    virtual uint8_t* SlotData(size_t slot) = 0;
    virtual bool IsQueued(size_t slot) const = 0;
    virtual void Queue(size_t slot) = 0;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Capture devices in the server's order; monitors of outputs are not listed.
    virtual std::vector<CaptureDevice> ListCaptureDevices() = 0;
    // Captures the named source (empty = the default input, kDefaultMonitor = what the
    // speakers play) in chunks of chunkBytes, keeping at most chunkCount chunks queued.
    // Null when the server or the source cannot be reached.
    virtual std::unique_ptr<ICaptureStream> OpenCapture(const std::string& source, size_t chunkBytes,
                                                        size_t chunkCount, CaptureCallback callback) = 0;
    // Captures the named source (as OpenCapture names it) as float stereo at the device's own
    // rate, delivered about every readPeriodMs, keeping up to backlogMs of unread sound. The
    // server mixes any other layout (5.1, 7.1, mono) down or up to stereo, and should the device's
    // rate change later, converts to the rate the stream was opened with. The stream ends when its
    // device goes away; it never moves to another one. Null when the server or the source cannot
    // be reached.
    virtual std::unique_ptr<IDeviceCapture> OpenDeviceCapture(const std::string& source, uint32_t readPeriodMs,
                                                              uint32_t backlogMs) = 0;
    // Plays on the default output; null when the server cannot be reached.
    virtual std::unique_ptr<IPlaybackStream> OpenPlayback() = 0;
};

// The process-wide backend (the sound server unless a test installed another).
std::shared_ptr<IAudioBackend> Backend();
// Installs a backend; null restores the sound server.
void SetBackend(std::shared_ptr<IAudioBackend> backend);

}  // namespace platform::audio
