#include "brovix/renderer_restarts.h"

#include <gtest/gtest.h>

// Chromium that keeps ending soon after its start waits longer each time, up to the longest
// wait; one that ran for a minute starts the count again.
TEST(RestartBackOff, WaitsGrowWhileChromiumKeepsEndingAndStartOverAfterASteadyRun) {
    const struct {
        int64_t ranMs;
        uint32_t delayMs;
    } restarts[] = {
        {100, 500},   {100, 1000},  {59999, 2000}, {0, 4000},     {0, 8000},   {0, 16000},
        {0, 30000},   {0, 30000},   {60000, 500},  {10, 1000},    {3600000, 500},
    };
    brovix::RestartBackOff backOff;
    for (const auto& r : restarts) EXPECT_EQ(backOff.NextDelayMs(r.ranMs), r.delayMs) << "ran " << r.ranMs << " ms";
}
