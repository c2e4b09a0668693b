#pragma once
// Paces a browser's pictures to its frame rate: at most one paint per frame interval. Pictures
// that arrive faster wait in a one-picture slot where the newest replaces the one before it
// (which is handed back, to be acknowledged unpainted), and the picture in the slot when its
// paint time comes is always painted, so the last picture of a burst is never lost.
// Times are monotonic nanoseconds given by the caller; used on one thread.
//
//   auto offer = pacer.Offer(std::move(frame), now);
//   if (offer.replaced) Acknowledge(*offer.replaced);
//   if (offer.paintAtNs) ScheduleAt(*offer.paintAtNs);  // then, at that time: pacer.Take(now)
#include <cstdint>
#include <optional>

#include "platform/web/devtools_events.h"

namespace platform::web {

class FramePacer {
public:
    explicit FramePacer(int64_t intervalNs) : intervalNs_(intervalNs > 0 ? intervalNs : 0) {}

    struct Offered {
        std::optional<ScreencastFrameEvent> replaced;  // the held picture this one displaced
        std::optional<int64_t> paintAtNs;              // when to Take; none when already scheduled
    };
    Offered Offer(ScreencastFrameEvent frame, int64_t nowNs);
    // The paint time has come: the held picture (none when there is none), counted as painted now.
    std::optional<ScreencastFrameEvent> Take(int64_t nowNs);

private:
    int64_t intervalNs_;
    std::optional<int64_t> lastPaintNs_;
    std::optional<ScreencastFrameEvent> held_;
    bool scheduled_ = false;
};

}  // namespace platform::web
