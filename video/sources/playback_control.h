#pragma once
// What a media-file source shares with the threads of its playback. The threads co-own it, so a
// thread that outlives its bound at stop still finds everything alive; the layer is reached only
// through it, and the source takes the layer away before the layer goes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/sys/event.h"
#include "video/compositor/capture_source.h"

namespace vcapture {

class CMMFLayer;

struct PlaybackControl {
    std::string path;
    // Manual reset; set while no playback runs (or when one has ended).
    platform::sys::Event stop{true, true};
    // The source's state word as the threads see it.
    std::atomic<uint32_t> state{kStateActive | kStateVisible};
    std::atomic<bool> loop{true};
    std::atomic<double> frameRate{0.0};
    std::atomic<int32_t> lengthMs{0};
    std::atomic<int32_t> positionMs{0};
    std::atomic<int32_t> seekTargetMs{-1};
    std::atomic<int32_t> width{1280};
    std::atomic<int32_t> height{720};
    // Where the sound goes (copied from the source when it starts).
    ICaptureSource::SinkCallback sink = nullptr;
    void* sinkUser = nullptr;
    SinkFormat sinkFormat;
    int32_t sinkTrack = -1;
    // Covers seeking.
    std::recursive_mutex sourceLock;
    // Told the stream index of each decoder flushed by a seek (a seam for tests; may be empty).
    std::function<void(int)> onDecoderFlush;

    // Scene active, layer visible and not paused.
    bool mayPlay() const {
        const uint32_t bits = state.load();
        return (bits & kStateActive) && (bits & kStateVisible) && !(bits & kStatePaused);
    }
    bool stopped() const { return stop.IsSet(); }

    void setLayer(CMMFLayer* layer) {
        std::lock_guard lock(layerLock_);
        layer_ = layer;
    }
    // Runs `use` with the layer under the lock that keeps it alive; nothing without one.
    template <typename Use>
    void withLayer(Use use) {
        std::lock_guard lock(layerLock_);
        if (layer_) use(*layer_);
    }

private:
    std::mutex layerLock_;
    CMMFLayer* layer_ = nullptr;
};

}  // namespace vcapture
