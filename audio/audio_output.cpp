/*
 * Copies written bytes into the playback ring, queueing a buffer once it is full, and hands what
 * is left of the block to the driver link when that is open.
 */
#include "audio/audio_output.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_driver.h"
#include "base/logfile.h"

CAudioOutput::CAudioOutput(const char* name) : CAudioOutput(name, acapture::CAudioDriver::Instance()) {}

CAudioOutput::CAudioOutput(const char* name, acapture::CAudioDriver& driver) : driver_(driver) {
    // A failed open leaves device_ null, and Write then skips the ring.
    if (!name) {
        device_ = platform::audio::Backend()->OpenPlayback();
        if (!device_) g_logfile.PrintA("Failed to open default wave output device");
    }
    driver_.open();
}

CAudioOutput::~CAudioOutput() { Close(); }

void CAudioOutput::Write(const void* data, int32_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = bytes > 0 ? static_cast<size_t>(bytes) : 0;
    while (device_ && left > 0) {
        const size_t slot = writeIndex_;
        if (device_->IsQueued(slot)) {
            // The device is 2.3 s behind: drop this block rather than overwrite queued sound.
            ++dropped_;
            left = 0;
            break;
        }
        // With 4000 bytes in the slot, a 200-byte block puts 96 here, queues the slot and puts 104
        // in the next.
        const size_t n = std::min(left, kBufferBytes - fill_[slot]);
        std::memcpy(device_->SlotData(slot) + fill_[slot], p, n);
        fill_[slot] += static_cast<uint32_t>(n);
        if (fill_[slot] < kBufferBytes) break;  // waits for the next call; the driver gets these bytes
        fill_[slot] = 0;
        device_->Queue(slot);
        writeIndex_ = (slot + 1) % kRingSize;
        p += n;
        left -= n;
    }
    // Without a device the loop never ran, so this is the whole block; after a drop left is 0.
    if (driver_.isOpen()) driver_.write(p, left);
}

void CAudioOutput::Close() { device_.reset(); }
