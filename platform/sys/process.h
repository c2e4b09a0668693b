#pragma once
// Process facts from /proc, and ending processes by id.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::sys {

// Resident set size of this process in bytes (the working set); 0 when unreadable.
uint64_t WorkingSetBytes();

// CPU time counters in clock ticks: this process (user + system) and all processors
// (every field of /proc/stat's "cpu" line, idle included).
struct CpuTimes {
    uint64_t process = 0;
    uint64_t system = 0;
};
bool ReadCpuTimes(CpuTimes& out);

// Absolute executable path of a process, empty when it is gone or not ours to read.
std::filesystem::path ImagePathOf(pid_t pid);
// Ids of the processes whose executable file name (no folder) equals the name.
std::vector<pid_t> ProcessesByExecutableName(const std::string& name);
// The id of the process's parent; 0 when the process is gone.
pid_t ParentProcessOf(pid_t pid);
pid_t CurrentProcessId();
// Sends SIGKILL; true when the signal was delivered.
bool KillProcess(pid_t pid);

}  // namespace platform::sys
