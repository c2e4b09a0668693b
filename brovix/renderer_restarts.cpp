/*
 * Hands out the stored wait, then doubles it for next time: after 16000, 30000.
 */
#include "brovix/renderer_restarts.h"

#include <algorithm>

namespace brovix {

uint32_t RestartBackOff::NextDelayMs(int64_t ranMs) {
    if (ranMs >= kSteadyRunMs) next_ = kFirstDelayMs;
    const uint32_t delay = next_;
    next_ = std::min(next_ * 2, kLongestDelayMs);
    return delay;
}

}  // namespace brovix
