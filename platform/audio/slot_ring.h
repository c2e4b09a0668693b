#pragma once
// The slot storage shared by playback streams: 100 slots of 4096 bytes with a queued flag each.
#include <array>
#include <atomic>
#include <memory>

#include "platform/audio/audio_backend.h"

namespace platform::audio {

class SlotRing : public IPlaybackStream {
public:
    // Left unset: a slot is written before it is queued, and pages nobody writes cost nothing,
    // which matters as every scene's speaker output has a ring it may never use.
    SlotRing() : data_(std::make_unique_for_overwrite<uint8_t[]>(kSlotCount * kSlotBytes)) {}
    uint8_t* SlotData(size_t slot) override { return data_.get() + slot * kSlotBytes; }
    bool IsQueued(size_t slot) const override { return queued_[slot].load(std::memory_order_acquire); }
    void Queue(size_t slot) override {
        queued_[slot].store(true, std::memory_order_release);
        Wake();
    }

protected:
    // Tells the consumer that a slot was queued; must not block.
    virtual void Wake() {}
    void Release(size_t slot) { queued_[slot].store(false, std::memory_order_release); }

private:
    std::unique_ptr<uint8_t[]> data_;
    std::array<std::atomic<bool>, kSlotCount> queued_{};
};

}  // namespace platform::audio
