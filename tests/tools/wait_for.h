#pragma once
// Bounded waits for tests on the real clock, and the test process's own log as text.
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

}  // namespace kvtest
