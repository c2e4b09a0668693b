/*
 * Reads memory figures from /proc as text. The machine's totals come from one pass over meminfo; a
 * process tree is summed by taking one snapshot of parent links, then walking down from the roots
 * and reading each resident size. Processes may end at any point during this, so an unreadable
 * entry is skipped or counts as 0.
 */
#include "platform/sys/system_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace platform::sys {

namespace {

uint64_t ResidentBytes(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    // statm counts pages: 2500 resident pages of 4096 bytes are 10,240,000 bytes.
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Parent of a process: the field after the command name, which may hold blanks and brackets.
pid_t ParentOf(const std::string& statText) {
    // The last bracket ends the name: "42 (a) b) S 7" leaves " S 7", so the parent is 7.
    const size_t close = statText.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(statText.substr(close + 1));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    return static_cast<pid_t>(parent);
}

std::multimap<pid_t, pid_t> ChildrenByParent() {
    std::multimap<pid_t, pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        children.emplace(ParentOf(text), static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)));
    }
    return children;
}

}  // namespace

bool ReadSystemMemory(SystemMemory& out) {
    std::ifstream meminfo("/proc/meminfo");
    if (!meminfo) return false;
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    out = {};
    while (meminfo >> key >> kib) {
        // Eats the rest of the line, as some entries have no unit.
        std::getline(meminfo, unit);
        if (key == "MemTotal:") out.totalBytes = kib * 1024;
        if (key == "MemAvailable:") out.availableBytes = kib * 1024;
    }
    if (out.totalBytes == 0) return false;
    // With 16000 total and 4100 available, 11900 * 100 / 16000 gives 74, rounded down.
    const uint64_t used = out.totalBytes > out.availableBytes ? out.totalBytes - out.availableBytes : 0;
    out.loadPercent = static_cast<uint32_t>(used * 100 / out.totalBytes);
    return true;
}

uint64_t ProcessTreeWorkingSet(const std::vector<pid_t>& roots) {
    if (roots.empty()) return 0;
    const auto children = ChildrenByParent();
    std::set<pid_t> seen;
    std::vector<pid_t> pending(roots);
    uint64_t total = 0;
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        // Counts a process once even if it is both a root and a descendant of another root, and
        // ends the walk should the snapshot hold a loop.
        if (!seen.insert(pid).second) continue;
        total += ResidentBytes(pid);
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) pending.push_back(it->second);
    }
    return total;
}

}  // namespace platform::sys
