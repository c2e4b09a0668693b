#pragma once
// The waits before brovix starts its Chromium again after it ended: growing (0.5, 1, 2, 4 ...
// up to 30 s) while Chromium keeps ending soon after each start, back to the first once a
// start has run for a minute. After kMaxFailedStarts starts in a row that fail, brovix gives up.
#include <cstdint>

namespace brovix {

class RestartBackOff {
public:
    static constexpr uint32_t kFirstDelayMs = 500;
    static constexpr uint32_t kLongestDelayMs = 30000;
    static constexpr int64_t kSteadyRunMs = 60000;
    static constexpr int kMaxFailedStarts = 5;

    // The wait before the next start, for a Chromium that ran `ranMs` before it ended.
    uint32_t NextDelayMs(int64_t ranMs);

private:
    uint32_t next_ = kFirstDelayMs;
};

}  // namespace brovix
