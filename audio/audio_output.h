#pragma once
// The sink of mixed blocks. Without a name it is a scene's speaker output: blocks play on the
// default output through a ring of 100 buffers of 4096 bytes. With a name it is the process's
// driver output: every block goes whole to the virtual audio driver. Both kinds share the one
// driver link, which the first output opens.
#include <cstdint>
#include <memory>

#include "platform/audio/audio_backend.h"

namespace acapture {
class CAudioDriver;
}

class CAudioOutput {
public:
    static constexpr size_t kRingSize = platform::audio::IPlaybackStream::kSlotCount;
    static constexpr size_t kBufferBytes = platform::audio::IPlaybackStream::kSlotBytes;

    explicit CAudioOutput(const char* name);
    // Uses the given driver link instead of the process-wide one.
    CAudioOutput(const char* name, acapture::CAudioDriver& driver);
    ~CAudioOutput();
    CAudioOutput(const CAudioOutput&) = delete;
    CAudioOutput& operator=(const CAudioOutput&) = delete;

    // Never waits: a buffer still queued at the device when its turn comes drops the block.
    void Write(const void* data, int32_t bytes);
    // Stops playback and frees the ring; the driver link stays open.
    void Close();

    bool HasDevice() const { return device_ != nullptr; }
    size_t WriteIndex() const { return writeIndex_; }
    uint64_t DroppedBlocks() const { return dropped_; }

private:
    acapture::CAudioDriver& driver_;
    size_t writeIndex_ = 0;
    uint32_t fill_[kRingSize] = {};
    std::unique_ptr<platform::audio::IPlaybackStream> device_;
    uint64_t dropped_ = 0;
};
