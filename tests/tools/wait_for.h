#pragma once
// Bounded waits for tests on the real clock, and the test process's own log as text.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/logfile.h"

namespace kvtest {

// True as soon as `done` answers true; false once `bound` has passed without it. `done` is asked
// every `every`: a question that costs a process or a display connection asks less often.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds bound = std::chrono::seconds(10),
               std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

inline std::string LogText() {
    std::stringstream s;
    s << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    return s.str();
}

// Counts a line's occurrences in the log written since `from` (a length of LogText()).
inline int LogCount(const std::string& line, size_t from) {
    const std::string all = LogText();
    const std::string text = all.substr(std::min(from, all.size()));
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
    return count;
}

}  // namespace kvtest
