#include "base/process_stats.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(ProcessStats, CpuLoadStartsAtZeroThenMeasuresBusyWork) {
    EXPECT_EQ(GetCpuLoad(false), 0.0f);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    volatile double x = 0;
    while (std::chrono::steady_clock::now() < until) x = x + 1;
    float load = GetCpuLoad(false);
    EXPECT_GT(load, 0.0f);
    EXPECT_LE(load, 100.0f);
    float mean = GetCpuLoad(true);
    EXPECT_GE(mean, 0.0f);
}

TEST(ProcessStats, MemoryAverageIsRunningMean) {
    uint64_t now = GetProcessMemory(false);
    EXPECT_GT(now, 0u);
    uint64_t mean = GetProcessMemory(true);
    EXPECT_GT(mean, 0u);
    EXPECT_LT(mean, now * 4);
}
