#pragma once
// When a page renders, and which of its frames bring a picture. Chromium draws a page only when
// asked (begin-frame control): one frame per interval while the page is in view, never two at
// once, none while it is hidden. A frame brings a picture (JPEG) when asked to, and it is asked
// to until the page's first picture and after every frame that changed the page; a still page
// is thus drawn without any picture being encoded. (A frame asked for its picture always counts
// as changed in Chromium's eyes: the caller tells a change by the picture itself.) Times are monotonic nanoseconds given by the
// caller; used on one thread.
//
//   const FrameClock::Ask ask = clock.Tick(hidden, now);  // then, at ask.nextTickNs, again
//   if (ask.frame) BeginFrame(ask.picture);                 // its answer: clock.Answered(...)
#include <cstdint>

namespace platform::web {

class FrameClock {
public:
    explicit FrameClock(int64_t intervalNs) : intervalNs_(intervalNs > 0 ? intervalNs : 1) {}

    struct Ask {
        bool frame = false;    // ask for a frame now
        bool picture = false;  // and for its picture
        int64_t nextTickNs = 0;
    };
    // The tick at `nowNs`. Ticks keep their rhythm; one that comes late starts it again from now.
    Ask Tick(bool hidden, int64_t nowNs);
    // The frame asked last was answered: whether it changed the page and brought a picture. A
    // failed frame changes nothing but lets the next tick ask again.
    void Answered(bool damage, bool picture);
    void Failed() { asked_ = false; }

    int64_t intervalNs() const { return intervalNs_; }

private:
    int64_t intervalNs_;
    int64_t nextTickNs_ = 0;
    bool asked_ = false;       // a frame awaits its answer
    bool hasPicture_ = false;  // the page has given a picture
    bool changed_ = true;      // the last frame changed the page
};

}  // namespace platform::web
