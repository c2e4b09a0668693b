/*
 * Keeps the schedule as an origin, a rate and the number of the next tick, and computes each
 * deadline from the origin so that rounding does not add up.
 */
#include "video/compositor/frame_clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vcapture {

FrameClock::FrameClock(platform::sys::IClock& clock, RateSource rate)
    : clock_(clock), rateSource_(std::move(rate)), rate_(rateSource_()), originNs_(clock_.Ns()) {}

int64_t FrameClock::DueNs(int64_t tick) const {
    return originNs_ + std::llround(static_cast<double>(tick) * 1e9 / rate_);
}

bool FrameClock::WaitForTick(platform::sys::Event& stop) {
    const double rate = rateSource_();
    if (rate != rate_) {
        originNs_ = DueNs(next_ - 1);
        rate_ = rate;
        next_ = 1;
    }
    if (clock_.WaitUntil(stop, DueNs(next_))) return false;
    const int64_t nearest = std::llround(static_cast<double>(clock_.Ns() - originNs_) * rate_ / 1e9);
    // At 30 per second, waking 100 ms after the origin for tick 1 gives nearest 3, so next_
    // becomes 4.
    next_ = std::max(next_, nearest) + 1;
    return true;
}

}  // namespace vcapture
