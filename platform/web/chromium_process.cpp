#include "platform/web/chromium_process.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sys/clock.h"
#include "platform/sys/debug_output.h"

namespace platform::web {

namespace {

constexpr int64_t kGroupEndBoundNs = 2'000'000'000;

}  // namespace

std::vector<std::string> ChromiumProcess::Arguments(const std::filesystem::path& profile,
                                                    const std::vector<std::string>& switches, bool asRoot) {
    std::vector<std::string> args = {
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile.string(),
        // Pop-ups never open: no new page, so no target we would have to attach to or render.
        "--block-new-web-contents",
        // A page is drawn only when its frame is asked for: at the frame rate wanted, not
        // Chromium's own 60, and not at all while it is still or hidden.
        "--enable-begin-frame-control",
        "--run-all-compositor-stages-before-draw",
    };
    if (asRoot) args.push_back("--no-sandbox");
    args.insert(args.end(), switches.begin(), switches.end());
    return args;
}

std::optional<ChromiumProcess::PipeEnds> ChromiumProcess::Start(const std::filesystem::path& program,
                                                                const std::vector<std::string>& switches,
                                                                const std::filesystem::path& profileParent,
                                                                std::string& error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (peer_.Started()) {
        error = "Chromium is already running";
        return std::nullopt;
    }
    if (program.empty() || !program.is_absolute() || access(program.c_str(), X_OK) != 0) {
        error = "Chromium cannot be run from \"" + program.string() + "\"";
        return std::nullopt;
    }
    std::optional<ProfileFolder> profile = ProfileFolder::Create(profileParent);
    if (!profile) {
        error = "no profile folder for Chromium could be made in \"" + profileParent.string() + "\"";
        return std::nullopt;
    }
    int input[2], output[2];  // [0] read end, [1] write end; Chromium reads input, writes output
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
        error = std::string("no pipe for Chromium: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, output) != 0) {
        error = std::string("no pipe for Chromium: ") + std::strerror(errno);
        close(input[0]);
        close(input[1]);
        return std::nullopt;
    }
    const bool asRoot = geteuid() == 0;
    sys::PeerProcess::Options options;
    options.descriptors = {input[1], output[1]};
    options.silenceStderr = true;
    const bool started = peer_.Start(program, Arguments(profile->Path(), switches, asRoot), options);
    close(input[1]);
    close(output[1]);
    if (!started) {
        error = "Chromium could not be started from \"" + program.string() + "\"";
        close(input[0]);
        close(output[0]);
        return std::nullopt;
    }
    if (asRoot) sys::DebugOutput("Running as root: Chromium's sandbox is off\n");
    profile_.emplace(std::move(*profile));
    return PipeEnds{output[0], input[0]};
}

void ChromiumProcess::Stop() {
    std::lock_guard<std::mutex> guard(lock_);
    const pid_t group = peer_.Started() ? peer_.Pid() : -1;
    peer_.KillGroup();
    // The leader is reaped at once; the rest of the group dies a moment later and is reaped by
    // whoever inherits it. Wait (bounded) until it is gone, so a stop leaves nothing behind.
    if (group > 0) {
        const int64_t deadline = sys::MonotonicNs() + kGroupEndBoundNs;
        while (kill(-group, 0) == 0 && sys::MonotonicNs() < deadline) usleep(5000);
    }
    profile_.reset();
}

pid_t ChromiumProcess::ProcessGroup() const {
    std::lock_guard<std::mutex> guard(lock_);
    return peer_.Started() ? peer_.Pid() : -1;
}

}  // namespace platform::web
