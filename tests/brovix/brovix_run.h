#pragma once
// One brovix process a test starts: the leader of a process group of its own, its stderr kept
// in a file, its exit status read by the test. Ending the object kills the group if it still
// runs.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

class BrovixRun {
public:
    BrovixRun() = default;
    ~BrovixRun();
    BrovixRun(const BrovixRun&) = delete;
    BrovixRun& operator=(const BrovixRun&) = delete;

    bool Start(const std::vector<std::string>& args);
    // Its exit code once it has ended within the bound; empty when it still runs (or was
    // killed by a signal).
    std::optional<int> WaitForExit(std::chrono::milliseconds bound);
    std::string Stderr() const;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::filesystem::path stderrFile_;
};

// Chromium processes whose command line names `folder` (their profile lives below it).
std::vector<pid_t> ChromiumProcessesBelow(const std::filesystem::path& folder);

}  // namespace kvtest
