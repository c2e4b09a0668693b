#pragma once
// Memory figures of the machine and of other processes, from /proc.
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace platform::sys {

struct SystemMemory {
    uint64_t totalBytes = 0;
    uint64_t availableBytes = 0;
    uint32_t loadPercent = 0;  // share of the total that is not available
};

// False when /proc/meminfo cannot be read.
bool ReadSystemMemory(SystemMemory& out);

// Summed resident sizes of the processes and of all their descendants; gone processes count 0.
uint64_t ProcessTreeWorkingSet(const std::vector<pid_t>& roots);

}  // namespace platform::sys
