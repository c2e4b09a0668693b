/*
 * Reports this process's working set and CPU load, as the current figure or a running mean. Load
 * is the difference between two readings, so a measured call leaves its reading as the baseline
 * for the next one, whoever makes it. One lock guards the means and that baseline.
 */
#include "base/process_stats.h"

#include <mutex>

#include "platform/sys/clock.h"
#include "platform/sys/process.h"

namespace {

struct RunningMean {
    double mean = 0;
    uint64_t count = 0;
    double Add(double value) {
        // Weighting the old mean by its count avoids storing samples: mean 10 over 2 samples plus
        // 40 gives 60 / 3 = 20.
        mean = (mean * static_cast<double>(count) + value) / static_cast<double>(count + 1);
        ++count;
        return mean;
    }
};

std::mutex g_statsLock;
RunningMean g_memoryMean;
RunningMean g_cpuMean;
bool g_cpuStarted = false;
uint32_t g_cpuTick = 0;
platform::sys::CpuTimes g_cpuPrevious;

}  // namespace

uint64_t GetProcessMemory(bool average) {
    uint64_t current = platform::sys::WorkingSetBytes();
    std::lock_guard guard(g_statsLock);
    double mean = g_memoryMean.Add(static_cast<double>(current));
    return average ? static_cast<uint64_t>(mean) : current;
}

float GetCpuLoad(bool average) {
    platform::sys::CpuTimes now;
    platform::sys::ReadCpuTimes(now);
    uint32_t tick = platform::sys::GetTickCount();
    std::lock_guard guard(g_statsLock);
    // A wrap returns 0 but keeps the old baseline times, so the next load covers the whole span
    // since then.
    if (!g_cpuStarted || tick < g_cpuTick) {
        // First call, or the 32-bit tick wrapped: start measuring again from here.
        if (!g_cpuStarted) g_cpuPrevious = now;
        g_cpuStarted = true;
        g_cpuTick = tick;
        return 0.0f;
    }
    uint64_t processDelta = now.process - g_cpuPrevious.process;
    uint64_t systemDelta = now.system - g_cpuPrevious.system;
    g_cpuPrevious = now;
    // Two calls with no system time between them would otherwise divide by zero.
    float load = systemDelta == 0 ? 0.0f
                                  : static_cast<float>(static_cast<double>(processDelta) / static_cast<double>(systemDelta) * 100.0);
    if (load < 0) load = 0;
    if (!average) {
        g_cpuMean = RunningMean();
        return load;
    }
    return static_cast<float>(g_cpuMean.Add(load));
}
