#pragma once
// When a page renders, and which of its frames bring a picture. Chromium draws a page only when
// asked (begin-frame control): one frame per interval while the page is in view, never two at
// once, none while it is hidden. A frame brings a picture (JPEG) when asked to, and it is asked
// to until the page's first picture and after every frame that changed the page; a still page
// is thus drawn without any picture being encoded. A frame asked for its picture always counts
// as changed in Chromium's eyes, and so does the frame after it: the caller tells a change by
// the picture itself, and a change that may hide in the frame after a picture is looked for
// with one more picture a second later (kCheckAfterNs). Times are monotonic nanoseconds given by the
// caller; used on one thread.
//
// A tick that comes while a frame is still out is owed: the next frame is asked for as soon as
// that answer is in, so that a slow frame costs its own time only and not a whole interval.
//
//   const FrameClock::Ask ask = clock.Tick(hidden, now);  // then, at ask.nextTickNs, again
//   if (ask.frame) BeginFrame(ask.picture);                 // its answer: clock.Answered(...),
//   ... if (clock.Answered(changed, picture)) BeginFrame(clock.AskOwed(hidden).picture);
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
    // failed frame changes nothing but lets the next tick ask again. True when a tick was owed
    // meanwhile: ask for the next frame now (AskOwed).
    bool Answered(bool damage, bool picture);
    bool Failed();
    // The owed frame; none while hidden.
    Ask AskOwed(bool hidden);

    int64_t intervalNs() const { return intervalNs_; }

    static constexpr int64_t kCheckAfterNs = 1'000'000'000;

private:
    Ask Begin(Ask ask);

    int64_t intervalNs_;
    int64_t nextTickNs_ = 0;
    bool asked_ = false;       // a frame awaits its answer
    bool owed_ = false;        // a tick came while it was out
    bool hasPicture_ = false;  // the page has given a picture
    bool changed_ = true;      // the last frame changed the page
    bool afterPicture_ = false;  // the frame answered last brought a picture
    bool unsure_ = false;        // a frame right after a picture said it changed the page
    int64_t framesSincePicture_ = 0;
};

}  // namespace platform::web
