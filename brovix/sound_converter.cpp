/*
 * Copies a packet into the member buffer and passes it on under the lock.
 */
#include "brovix/sound_converter.h"

#include <cstring>

namespace brovix {

bool SoundConverter::Take(const int16_t* interleaved, int frames,
                          const std::function<void(const uint8_t*, size_t)>& send) {
    if (!interleaved || frames <= 0 || frames > kMaxFrames) return false;
    std::lock_guard<std::mutex> guard(lock_);
    bytes_ = size_t(frames) * kBytesPerFrame;
    std::memcpy(buffer_.data(), interleaved, bytes_);
    // `send` must not call Take on this converter: the mutex is not recursive.
    send(buffer_.data(), bytes_);
    return true;
}

}  // namespace brovix
