/*
 * Keeps one frame in flight: Tick or AskOwed opens it through Begin, and Answered or Failed closes
 * it and tells whether a tick went by meanwhile.
 */
#include "platform/web/frame_clock.h"

namespace platform::web {

FrameClock::Ask FrameClock::Tick(bool hidden, int64_t nowNs) {
    Ask ask;
    // With an interval of 10, a tick due at 20 that runs at 23 sets the next to 30; running at 35,
    // it sets 45.
    nextTickNs_ = nextTickNs_ + intervalNs_ > nowNs ? nextTickNs_ + intervalNs_ : nowNs + intervalNs_;
    ask.nextTickNs = nextTickNs_;
    if (hidden) return ask;
    if (asked_) {
        owed_ = true;
        return ask;
    }
    return Begin(ask);
}

FrameClock::Ask FrameClock::Begin(Ask ask) {
    asked_ = true;
    ask.frame = true;
    // Time is counted in answered frames: at 33,333,333 ns each, 30 fall just short of the second
    // and 31 make the check due.
    const bool checkDue = unsure_ && framesSincePicture_ * intervalNs_ >= kCheckAfterNs;
    ask.picture = changed_ || !hasPicture_ || checkDue;
    return ask;
}

bool FrameClock::Answered(bool damage, bool picture) {
    if (picture) {
        hasPicture_ = true;
        changed_ = damage;
        unsure_ = false;
        framesSincePicture_ = 0;
    } else if (afterPicture_) {
        // Chromium says so after every picture: true or not, only a later picture can tell.
        unsure_ = unsure_ || damage;
        changed_ = false;
        ++framesSincePicture_;
    } else {
        changed_ = damage;
        ++framesSincePicture_;
    }
    afterPicture_ = picture;
    return Failed();
}

bool FrameClock::Failed() {
    asked_ = false;
    const bool owed = owed_;
    owed_ = false;
    return owed;
}

FrameClock::Ask FrameClock::AskOwed(bool hidden) {
    Ask ask;
    ask.nextTickNs = nextTickNs_;
    return hidden ? ask : Begin(ask);
}

}  // namespace platform::web
