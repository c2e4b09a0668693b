/*
 * Runs the real program as a child process and lets a test read its exit code and its stderr.
 * Start spawns it into a new process group with stderr going to a temporary file, WaitForExit
 * polls and reaps it, and the destructor kills what was not reaped and deletes the file. The pid,
 * the reaped flag and the wait status carry the state between these calls, so Start comes first
 * and is meant for one process per object.
 */
#include "tests/brovix/brovix_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "tests/tools/wait_for.h"

extern char** environ;

namespace kvtest {

BrovixRun::~BrovixRun() {
    if (pid_ > 0 && !reaped_) {
        // The negative pid addresses the whole group, whose id equals pid_ because Start asked for
        // group 0, so children that stayed in the group go too.
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    std::error_code ignored;
    if (!stderrFile_.empty()) std::filesystem::remove(stderrFile_, ignored);
}

bool BrovixRun::Start(const std::vector<std::string>& args) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brovix-stderr.XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    close(fd);
    stderrFile_ = pattern;
    std::vector<std::string> words{BROVIX_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile_.c_str(), O_WRONLY | O_APPEND, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const bool started = posix_spawn(&pid_, BROVIX_PROGRAM, &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

std::optional<int> BrovixRun::WaitForExit(std::chrono::milliseconds bound) {
    if (pid_ <= 0) return std::nullopt;
    // A child can be reaped once, so reaped_ and status_ keep the result and a later call answers
    // from them. After a timeout reaped_ stays false and the next call polls again.
    if (!reaped_) reaped_ = WaitUntil([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, bound);
    if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
    return WEXITSTATUS(status_);
}

std::string BrovixRun::Stderr() const {
    std::stringstream text;
    text << std::ifstream(stderrFile_).rdbuf();
    return text.str();
}

std::vector<pid_t> ChromiumProcessesBelow(const std::filesystem::path& folder) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        // A process that ends during the scan just gives an empty line, which does not match.
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find("chromium") != std::string::npos && line.find(folder.string()) != std::string::npos)
            found.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
    }
    return found;
}

}  // namespace kvtest
