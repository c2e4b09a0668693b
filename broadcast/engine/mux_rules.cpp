/*
 * Computes the idle limit and backlog skip by stateless arithmetic.
 */
#include "broadcast/engine/mux_rules.h"

#include <cmath>

namespace bcast {

int64_t IdleLimitSeconds(int width, int height, double outputRate) {
    // The leading 2.0 makes the whole product double, so int can't overflow.
    const double pixelRate = 2.0 * width * height * outputRate;
    if (!(pixelRate > 0.0) || !std::isfinite(pixelRate)) return kDefaultIdleLimitSeconds;
    return static_cast<int64_t>(1e9 / pixelRate);
}

int BacklogDivisor(double outputRate) {
    if (!(outputRate > 0.0) || !std::isfinite(outputRate)) return 0;
    // 23.999 gives 24.
    return static_cast<int>(outputRate + 0.0011);
}

int64_t BacklogSkipCount(size_t queued, int divisor) {
    // Divisor 0 must return before the modulo.
    if (divisor <= 0 || queued < kBacklogPackets) return 0;
    const auto q = static_cast<int64_t>(queued);
    // 130 queued, divisor 30: skips 120, leaves 10.
    return q - q % divisor;
}

}  // namespace bcast
