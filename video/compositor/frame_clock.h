#pragma once
// The frame clock's schedule: tick n is due at start + n x (1 s / frame rate), to the
// nanosecond, so the ticks per second equal the frame rate however long the clock runs (a
// thread that waited a whole number of milliseconds per tick would drift by up to one
// millisecond a tick). The rate is read anew for every tick; a new rate starts a new schedule at
// the last tick.
//
// A tick that fires late takes the place of the deadline nearest to it; the deadlines it passed
// are dropped, never made up, so two ticks are never closer than half an interval.
//
// Driven by one thread (the frame-clock thread), on any IClock:
//     FrameClock clock(platform::sys::SystemClock::Instance(), [] { return 30.0; });
//     while (clock.WaitForTick(stop.StopEvent())) tick.Set();
#include <cstdint>
#include <functional>

#include "platform/sys/clock.h"
#include "platform/sys/event.h"

namespace vcapture {

class FrameClock {
public:
    // Frames per second, finite and positive (the canvas accepts 1 to 120).
    using RateSource = std::function<double()>;

    // The schedule starts at the clock's present time.
    FrameClock(platform::sys::IClock& clock, RateSource rate);

    // Waits on the clock until the next tick is due; false when `stop` was set first (at once or
    // during the wait).
    bool WaitForTick(platform::sys::Event& stop);
    // The time the last tick was due (ns on the clock): the time a pass woken by it stands for.
    int64_t LastTickNs() const { return DueNs(next_ - 1); }

private:
    int64_t DueNs(int64_t tick) const;

    platform::sys::IClock& clock_;
    RateSource rateSource_;
    double rate_;
    int64_t originNs_;
    int64_t next_ = 1;  // the next tick's number, counted from the origin
};

}  // namespace vcapture
