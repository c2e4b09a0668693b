#pragma once
// The Chromium behind one framework start: `chromium-headless-shell` run by absolute path and
// argument vector as the leader of its own process group, with a fresh profile and the DevTools
// pipe on its descriptors 3 (what it reads) and 4 (what it writes), never a debugging port. Its
// stderr chatter is not passed on. Stopping it kills the whole group and removes the profile;
// a Chromium whose pipe closes (our process killed from outside) ends itself.
// Start and Stop may be called from different threads.
#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/run_program.h"
#include "platform/web/profile_folder.h"

namespace platform::web {

class ChromiumProcess {
public:
    ChromiumProcess() = default;
    ~ChromiumProcess() { Stop(); }
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    // The argument vector after the program. The sandbox stays on unless `asRoot` (Chromium
    // refuses to run as root with it).
    static std::vector<std::string> Arguments(const std::filesystem::path& profile,
                                              const std::vector<std::string>& switches, bool asRoot);

    struct PipeEnds {
        int readFd = -1;   // what Chromium writes
        int writeFd = -1;  // what Chromium reads
    };
    // Starts it with a new profile in `profileParent`; our pipe ends (close-on-exec), or nothing
    // with `error` set. Says on stderr (DebugOutput) once per start that the sandbox is off
    // when running as root.
    std::optional<PipeEnds> Start(const std::filesystem::path& program, const std::vector<std::string>& switches,
                                  const std::filesystem::path& profileParent, std::string& error);
    void Stop();
    // The process group's id (the leader's pid); -1 when not started.
    pid_t ProcessGroup() const;

private:
    mutable std::mutex lock_;  // guards what follows
    sys::PeerProcess peer_;
    std::optional<ProfileFolder> profile_;
};

}  // namespace platform::web
