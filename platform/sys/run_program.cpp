#include "platform/sys/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace platform::sys {

namespace {

// argv[0] = the path, then the arguments; the strings live in `storage`.
std::vector<char*> MakeArgv(std::string& path, std::vector<std::string>& storage) {
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (auto& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

bool WaitForExit(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

bool RunProgramAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                       int* exitCode) {
    if (program.empty() || !program.is_absolute()) return false;
    std::string path = program.string();
    std::vector<std::string> copies(args);
    std::vector<char*> argv = MakeArgv(path, copies);

    // The tool gets none of this program's descriptors: a socket it inherited would stay open
    // after this program closed it.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    int status = 0;
    if (!WaitForExit(pid, status)) return false;
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                          uint32_t failureWatchMs) {
    if (program.empty() || !program.is_absolute()) return false;
    std::string path = program.string();
    std::vector<std::string> copies(args);
    std::vector<char*> argv = MakeArgv(path, copies);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    // Only async-signal-safe calls between fork and exec: this process has other threads.
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);  // keeps the report pipe open until exec
            execve(argv[0], argv.data(), environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (grandchild < 0) _exit(1);
        close(report[1]);  // the exec's report comes from the grandchild alone
        // Watches the program for an early failure, polling: only calls that are safe after a
        // fork in a process with threads.
        const timespec step{0, 10'000'000};
        for (uint32_t waited = 0; waited < failureWatchMs; waited += 10) {
            int status = 0;
            const pid_t ended = waitpid(grandchild, &status, WNOHANG);
            if (ended == grandchild) _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
            if (ended < 0 && errno != EINTR) break;
            nanosleep(&step, nullptr);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    const bool forked = WaitForExit(child, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return forked && got == 0;
}

bool PeerProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const Options& options) {
    if (pid_ > 0 || program.empty() || !program.is_absolute()) return false;
    std::string path = program.string();
    std::vector<std::string> copies(args);
    std::vector<char*> argv = MakeArgv(path, copies);

    // Each handed-over descriptor is first copied above the numbers it goes to, so that putting
    // one in place never overwrites another still to be placed.
    const int firstHandedOver = STDERR_FILENO + 1;
    const int count = static_cast<int>(options.descriptors.size());
    std::vector<int> lifted;
    for (const int fd : options.descriptors) {
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, firstHandedOver + count);
        if (copy < 0) {
            for (const int done : lifted) close(done);
            return false;
        }
        lifted.push_back(copy);
    }

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.silenceStderr) posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (int i = 0; i < count; ++i) posix_spawn_file_actions_adddup2(&files, lifted[i], firstHandedOver + i);
    posix_spawn_file_actions_addclosefrom_np(&files, firstHandedOver + count);
    // A group of its own (pgid = its pid); signals we block or ignore are not passed on.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, path.c_str(), &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    for (const int copy : lifted) close(copy);
    if (failed != 0) return false;
    pid_ = pid;
    return true;
}

void PeerProcess::KillGroup() {
    if (pid_ <= 0) return;
    // Before the leader is reaped its id (and the group's) cannot be reused; once reaped, the id
    // stays the group's while any member of the group is left, which is what this kill is for.
    kill(-pid_, SIGKILL);
    int status = 0;
    if (!exit_) WaitForExit(pid_, status);
    pid_ = -1;
    exit_.reset();
}

std::optional<int> PeerProcess::Ended() {
    if (pid_ <= 0 || exit_) return exit_;
    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid_, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid_) exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_;
}

std::optional<int> PeerProcess::WaitForEnd(uint32_t timeoutMs) {
    constexpr uint32_t kLookMs = 5;
    for (uint32_t waited = 0;; waited += kLookMs) {
        if (Ended() || pid_ <= 0 || waited >= timeoutMs) return exit_;
        usleep(kLookMs * 1000);
    }
}

std::filesystem::path FindProgramOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // An empty entry is the working folder to a shell; only absolute folders are taken here.
        if (folder.empty() || folder[0] != '/') continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace platform::sys
