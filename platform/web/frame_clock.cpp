#include "platform/web/frame_clock.h"

namespace platform::web {

FrameClock::Ask FrameClock::Tick(bool hidden, int64_t nowNs) {
    Ask ask;
    nextTickNs_ = nextTickNs_ + intervalNs_ > nowNs ? nextTickNs_ + intervalNs_ : nowNs + intervalNs_;
    ask.nextTickNs = nextTickNs_;
    if (hidden || asked_) return ask;
    asked_ = true;
    ask.frame = true;
    ask.picture = changed_ || !hasPicture_;
    return ask;
}

void FrameClock::Answered(bool damage, bool picture) {
    asked_ = false;
    hasPicture_ = hasPicture_ || picture;
    changed_ = damage;
}

}  // namespace platform::web
