/*
 * One held frame and one scheduled paint link Offer to Take, which ends the schedule so that the
 * next Offer names a new time.
 */
#include "platform/web/frame_pacer.h"

#include <algorithm>

namespace platform::web {

FramePacer::Offered FramePacer::Offer(ScreencastFrameEvent frame, int64_t nowNs) {
    Offered offered;
    if (held_) offered.replaced = std::move(held_);
    held_ = std::move(frame);
    if (!scheduled_) {
        scheduled_ = true;
        // With an interval of 33 and a last paint at 100, a frame offered at 110 is due at 133,
        // one at 150 at once.
        offered.paintAtNs = lastPaintNs_ ? std::max(nowNs, *lastPaintNs_ + intervalNs_) : nowNs;
    }
    return offered;
}

std::optional<ScreencastFrameEvent> FramePacer::Take(int64_t nowNs) {
    scheduled_ = false;
    std::optional<ScreencastFrameEvent> frame = std::move(held_);
    // A moved-from optional still counts as holding a value, so the slot has to be emptied
    // explicitly.
    held_.reset();
    if (frame) lastPaintNs_ = nowNs;
    return frame;
}

}  // namespace platform::web
