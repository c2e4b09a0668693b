/*
 * Reads process facts from the text files and links under /proc and can end a process by its id.
 * The CPU and parent queries share one helper that steps over the command name in a stat line; the
 * search by name resolves the executable link of each numbered folder. Processes may vanish
 * between two reads, so a failed read gives an empty or zero result instead of an error.
 */
#include "platform/sys/process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::sys {
namespace fs = std::filesystem;

namespace {

// The fields of a process's stat line from the third (its state) on; empty when it is gone. The
// command name before them may hold blanks and parentheses: they follow the last ')'.
std::istringstream StatFieldsFromState(const fs::path& statFile) {
    std::ifstream in(statFile);
    std::string stat;
    const size_t close = std::getline(in, stat) ? stat.rfind(')') : std::string::npos;
    // Skips the ')' and the blank after it: "42 (a) b) S 1" leaves "S 1".
    return std::istringstream(close == std::string::npos || close + 2 > stat.size() ? std::string()
                                                                                     : stat.substr(close + 2));
}

}  // namespace

uint64_t WorkingSetBytes() {
    std::ifstream in("/proc/self/statm");
    uint64_t sizePages = 0, residentPages = 0;
    if (!(in >> sizePages >> residentPages)) return 0;
    // statm counts in pages: 1000 resident pages of 4096 bytes make 4096000.
    return residentPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

bool ReadCpuTimes(CpuTimes& out) {
    std::istringstream fields = StatFieldsFromState("/proc/self/stat");
    std::string field;
    uint64_t utime = 0, stime = 0;
    bool read = false;
    // Counting starts at 3 because the state is field 3 of the stat line; user time is field 14
    // and system time field 15.
    for (int i = 3; fields >> field; ++i) {
        read = true;
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) { stime = std::strtoull(field.c_str(), nullptr, 10); break; }
    }
    if (!read) return false;
    std::ifstream all("/proc/stat");
    std::string label;
    // The first line, labelled plain "cpu", sums all processors; "cpu0" and so on follow it.
    if (!(all >> label) || label != "cpu") return false;
    uint64_t total = 0, value = 0;
    std::string line;
    std::getline(all, line);
    std::istringstream values(line);
    while (values >> value) total += value;
    // Both are running totals, so a load figure needs two readings: 50 more process ticks over 200
    // more system ticks is 25%.
    out.process = utime + stime;
    out.system = total;
    return true;
}

fs::path ImagePathOf(pid_t pid) {
    std::error_code ec;
    fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
    return ec ? fs::path() : exe;
}

std::vector<pid_t> ProcessesByExecutableName(const std::string& name) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string dir = entry.path().filename().string();
        // Only all-digit names are processes; /proc also holds entries such as "meminfo".
        if (dir.empty() || dir.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = static_cast<pid_t>(std::strtol(dir.c_str(), nullptr, 10));
        // A process whose link cannot be read yields an empty name and so does not match a real
        // one.
        if (ImagePathOf(pid).filename() == name) pids.push_back(pid);
    }
    return pids;
}

pid_t ParentProcessOf(pid_t pid) {
    std::istringstream fields = StatFieldsFromState(fs::path("/proc") / std::to_string(pid) / "stat");
    std::string state;
    pid_t parent = 0;
    // The parent's id comes right after the state letter.
    return fields >> state >> parent ? parent : 0;
}

pid_t CurrentProcessId() { return getpid(); }

// The test for a positive id matters: kill takes 0 as the caller's own process group and -1 as
// every process it may signal.
bool KillProcess(pid_t pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

}  // namespace platform::sys
