/*
 * Turns a picture's stamp into the number of frames due by then and compares it with the frames
 * already encoded.
 */
#include "broadcast/engine/frame_timeline.h"

#include <cmath>

namespace bcast {

int FrameTimeline::Before(int64_t stampMs) {
    if (rate_ <= 0.0) return 0;
    const bool periodStarts = started_ && stampMs == 0 && lastStamp_ != 0;
    lastStamp_ = stampMs;
    if (!started_ || periodStarts) {
        started_ = true;
        originMs_ = static_cast<double>(stampMs);
        encoded_ = 0;
        return 0;
    }
    const int64_t due = std::llround((static_cast<double>(stampMs) - originMs_) * rate_ / 1000.0);
    const int64_t maxGap = static_cast<int64_t>(kMaxGapSeconds * rate_);
    if (due > encoded_ + maxGap || due < encoded_ - maxGap) {
        // Not a gap to fill: the time line goes on from here.
        originMs_ = static_cast<double>(stampMs) - static_cast<double>(encoded_) * 1000.0 / rate_;
        return 0;
    }
    // At 30 frames per second, stamp 1000 from origin 0 makes 30 due: 28 encoded gives 2 extra, 31
    // is tolerated, 32 drops the picture.
    if (due > encoded_) return static_cast<int>(due - encoded_);
    return due < encoded_ - 1 ? -1 : 0;
}

}  // namespace bcast
