#pragma once
// Where every scene's mixed blocks go beyond the scene's own speakers: the application's driver
// output and, while streaming or recording, the broadcaster. Mixer threads read these without
// a lock while the UI thread creates and destroys the targets, so each target is held by an
// atomically swapped shared pointer: a block in flight keeps the object it writes to alive.
#include <atomic>
#include <cstdint>
#include <memory>

class CAudioOutput;

namespace kestrava {

// What a mixer thread may ask of the broadcaster.
class IAudioBroadcast {
public:
    virtual ~IAudioBroadcast() = default;
    virtual bool IsAnyStreamActive() = 0;
    virtual bool IsRecording() = 0;
    virtual void PushAudio(const void* samples, uint32_t bytes, int64_t timeMs) = 0;
};

class AudioRoutes {
public:
    // The application is running from `startNs` (monotonic nanoseconds) on; before Start and
    // after Stop nothing goes to the driver output or the broadcaster.
    void Start(int64_t startNs);
    void Stop();
    bool IsRunning() const { return running_.load(std::memory_order_acquire); }
    // Milliseconds since Start: the time stamp of pushed blocks.
    int64_t TimeMs() const;

    void SetDriverOutput(std::shared_ptr<CAudioOutput> output) { driverOutput_.store(std::move(output)); }
    std::shared_ptr<CAudioOutput> DriverOutput() const { return driverOutput_.load(); }
    void SetBroadcaster(std::shared_ptr<IAudioBroadcast> broadcaster) { broadcaster_.store(std::move(broadcaster)); }
    std::shared_ptr<IAudioBroadcast> Broadcaster() const { return broadcaster_.load(); }

private:
    std::atomic<bool> running_{false};
    std::atomic<int64_t> startNs_{0};
    std::atomic<std::shared_ptr<CAudioOutput>> driverOutput_;
    std::atomic<std::shared_ptr<IAudioBroadcast>> broadcaster_;
};

// The one set of routes of the process.
AudioRoutes& GetAudioRoutes();

}  // namespace kestrava
