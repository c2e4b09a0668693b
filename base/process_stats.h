#pragma once
// Memory and CPU figures of this process for the memory report and the main window.
#include <cstdint>

// The working set in bytes; with average true, the running mean over every call so far.
uint64_t GetProcessMemory(bool average);
// This process's share of all processors' time since the previous call, in percent; 0 on the
// first call. With average true the running mean of the loads; with false the mean restarts.
float GetCpuLoad(bool average);
