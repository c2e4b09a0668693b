#pragma once
// One sound stream's converter: it takes each packet of the page's sound into a fixed buffer
// of 4096 stereo 16-bit frames (16,384 bytes, the AUDIO section's payload), from which the
// packet goes to the link. The sound server already delivers the link's one format (signed
// 16-bit stereo, 44100 Hz), so nothing is resampled: a packet is copied whole or, when it holds
// more than the buffer, not taken at all.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace brovix {

class SoundConverter {
public:
    static constexpr int kMaxFrames = 4096;
    static constexpr size_t kBytesPerFrame = 4;
    static constexpr size_t kBufferBytes = kMaxFrames * kBytesPerFrame;

    // Takes a packet of `frames` interleaved stereo frames and hands `send` the bytes it now
    // holds (a multiple of 4, at most kBufferBytes), both under the converter's lock, so that
    // the bytes sent are those of this packet. False, with nothing taken or sent, for an empty
    // packet or one of more than kMaxFrames frames.
    bool Take(const int16_t* interleaved, int frames, const std::function<void(const uint8_t*, size_t)>& send);

private:
    std::mutex lock_;  // guards what follows
    std::array<uint8_t, kBufferBytes> buffer_{};
    size_t bytes_ = 0;
};

}  // namespace brovix
