#pragma once
// Runs another program: an absolute path and an argument vector, never a shell, so no text of
// an argument is ever read as a command.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::sys {

// Starts the program (absolute path) with the arguments, the caller's environment and folder,
// waits without time-out for it to end and
// puts its exit status in *exitCode when given. False when it could not be started or its status
// could not be read; a program that ran and failed still counts as run.
bool RunProgramAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                       int* exitCode = nullptr);

// Starts the program (absolute path) and leaves it running on its own: a session of its own, no
// descriptor of ours inherited, never a child we must wait for (viewers and browsers outlive us).
// True once it is running; false when it could not be started (missing, not executable). With
// failureWatchMs, also false when it ends in failure (a non-zero status, a signal) within that
// time, as a launcher does that finds nothing to open a file with; the call then waits up to that
// long, and a program still running or ended with status 0 counts as started.
bool StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                          uint32_t failureWatchMs = 0);

// A helper program this process starts, owns and ends: started by absolute path and argument
// vector as the leader of a process group of its own (so ending it also ends whatever it
// started), stdin and stdout on /dev/null, stderr shared with ours (its notices reach our
// terminal) unless silenced, and no other descriptor of ours but those handed over in
// `Options::descriptors`. Ending it kills the whole group and reaps the leader.
// Used from one thread at a time.
class PeerProcess {
public:
    struct Options {
        // Our descriptors the peer gets as its 3, 4, ... in this order (they stay ours too).
        std::vector<int> descriptors;
        // Its stderr on /dev/null, for a peer whose chatter is not meant for our user.
        bool silenceStderr = false;
    };

    PeerProcess() = default;
    ~PeerProcess() { KillGroup(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // False when one is already started, or the program could not be started.
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& args) {
        return Start(program, args, Options{});
    }
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& args, const Options& options);
    // Kills the process group (SIGKILL) and waits for the leader; nothing when none was started.
    // A leader already seen ending (Ended) is not waited for again; the rest of its group is killed.
    void KillGroup();
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Whether the leader has ended by itself, without waiting: then its exit code, or 128 + the
    // signal that ended it; empty while it runs (and when none was started).
    std::optional<int> Ended();
    // Waits up to `timeoutMs` for the leader to end by itself; what Ended then gives.
    std::optional<int> WaitForEnd(uint32_t timeoutMs);

private:
    pid_t pid_ = -1;
    std::optional<int> exit_;  // the leader was reaped with this exit
};

// The absolute path of the first executable file of that name in the folders of $PATH, as a
// shell would find it; empty when none has it (or the name holds a '/').
std::filesystem::path FindProgramOnPath(const std::string& name);

}  // namespace platform::sys
