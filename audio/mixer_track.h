#pragma once
// One mixer track: the bytes a producer pushed, in arrival order, with its volume and mute flag.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace acapture {

class CMixerTrack {
public:
    float volume = 1.0f;
    bool muted = false;

    size_t size() const { return bytes_.size(); }
    size_t capacity() const { return bytes_.capacity(); }
    const uint8_t* data() const { return bytes_.data(); }
    // Frames held (one left and one right sample each).
    uint64_t frames() const { return bytes_.size() / 4; }

    // Grows to exactly what is needed when the bytes do not fit; never shrinks.
    void append(const void* bytes, size_t count) {
        if (bytes_.capacity() < bytes_.size() + count) bytes_.reserve(bytes_.size() + count);
        const auto* p = static_cast<const uint8_t*>(bytes);
        bytes_.insert(bytes_.end(), p, p + count);
    }

    // Negates the 16-bit samples of the last count bytes (-32768 stays -32768).
    void negateTail(size_t count) {
        uint8_t* p = bytes_.data() + bytes_.size() - count;
        for (size_t i = 0; i + 1 < count; i += 2) {
            int16_t s;
            std::memcpy(&s, p + i, 2);
            s = static_cast<int16_t>(-static_cast<uint16_t>(s));
            std::memcpy(p + i, &s, 2);
        }
    }

    // Drops count bytes from the front (all of them when fewer are held).
    void consume(size_t count) {
        if (count >= bytes_.size()) bytes_.clear();
        else bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(count));
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace acapture
