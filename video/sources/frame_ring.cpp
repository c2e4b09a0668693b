/*
 * Hands decoded frames from one thread to another through a fixed ring, under one lock. put moves
 * a frame in at written_, take moves one out at read_, and the difference of the two counters is
 * what still waits.
 */
#include "video/sources/frame_ring.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vcapture {

FrameRing::FrameRing() { ensureFrames(); }

FrameRing::~FrameRing() {
    for (AVFrame*& frame : slots_) av_frame_free(&frame);
}

void FrameRing::put(AVFrame* frame, const FrameStamp& stamp) {
    std::lock_guard lock(lock_);
    AVFrame*& slot = slots_[written_ % kSlots];
    // freeFrames leaves slots null, so a missing frame is allocated here; if that fails the frame
    // is dropped and the counters stay.
    if (!slot && !(slot = av_frame_alloc())) {
        av_frame_unref(frame);
        return;
    }
    // av_frame_move_ref overwrites its target without releasing it, so the slot must be emptied
    // first.
    av_frame_unref(slot);
    av_frame_move_ref(slot, frame);
    stamps_[written_ % kSlots] = stamp;
    ++written_;
    // With written_ at 41 and read_ at 0, read_ becomes 1: frame 0 has just been overwritten.
    if (written_ - read_ > kSlots) read_ = written_ - kSlots;
}

bool FrameRing::take(AVFrame* into, FrameStamp& stamp) {
    std::lock_guard lock(lock_);
    if (written_ < read_ + 2) return false;
    AVFrame* slot = slots_[read_ % kSlots];
    av_frame_unref(into);
    if (slot) av_frame_move_ref(into, slot);
    stamp = stamps_[read_ % kSlots];
    ++read_;
    return true;
}

uint64_t FrameRing::size() const {
    std::lock_guard lock(lock_);
    return written_ - read_;
}

void FrameRing::reset() {
    std::lock_guard lock(lock_);
    for (AVFrame* frame : slots_)
        if (frame) av_frame_unref(frame);
    written_ = 0;
    read_ = 0;
}

void FrameRing::freeFrames() {
    std::lock_guard lock(lock_);
    for (AVFrame*& frame : slots_) av_frame_free(&frame);
    read_ = written_;
}

void FrameRing::ensureFrames() {
    std::lock_guard lock(lock_);
    for (AVFrame*& frame : slots_)
        if (!frame) frame = av_frame_alloc();
}

}  // namespace vcapture
