#pragma once
// Decoded frames between a decoder and its sender. Both counters only grow; the slot of counter n
// is n mod the ring's size. The sender takes a frame only while the decoder is at least two
// ahead, so the newest frame always waits for its successor. Frames move in and out of the
// slots, so the two sides never share a frame.
#include <array>
#include <cstdint>
#include <mutex>

struct AVFrame;

namespace vcapture {

// What travels with a frame: its time in seconds (pictures) or its packet's timestamp and
// duration in stream units (sound).
struct FrameStamp {
    double seconds = 0.0;
    int64_t timestamp = 0;
    int64_t duration = 0;
    bool hasTimestamp = false;  // sound: the packet had both a decoding and a presentation time
};

class FrameRing {
public:
    static constexpr uint64_t kSlots = 40;

    FrameRing();
    ~FrameRing();
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    // Moves the frame's content into the next slot (the frame is left empty). A full ring loses
    // its oldest frame.
    void put(AVFrame* frame, const FrameStamp& stamp);
    // Moves the oldest frame into `into` when the writer is at least two ahead.
    bool take(AVFrame* into, FrameStamp& stamp);
    // Frames written and not yet taken.
    uint64_t size() const;
    // Forgets every frame and starts both counters again at 0 (a seek).
    void reset();
    // Frees every slot's frame and forgets the frames not yet taken (a pause).
    void freeFrames();
    // Gives every slot its frame again.
    void ensureFrames();

private:
    mutable std::mutex lock_;
    std::array<AVFrame*, kSlots> slots_{};
    std::array<FrameStamp, kSlots> stamps_{};
    uint64_t written_ = 0;
    uint64_t read_ = 0;
};

}  // namespace vcapture
