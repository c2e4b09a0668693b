#pragma once
// The update check and the installer download: once per run the main loop asks the update
// server for its newest version; when that is newer than the running one, the installer is
// downloaded into the user's Downloads folder on a thread of its own (at most one per run), and
// the main window is told so that it can offer it. A complete download is remembered in the
// registry ("Downloaded Update"), so that a later run offering the same version downloads nothing.
//
//   CUpdater updater({.base = "https://u.example/win-download/update/", ...});
//   if (updater.CheckForUpdate()) updater.StartUpdateDownload();
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/services/update_version.h"
#include "base/update_info.h"
#include "platform/net/http_client.h"
#include "platform/sys/thread.h"

namespace kestrava {

struct UpdaterSetup {
    std::string base;  // https, ending with "/"
    uint64_t runningVersion = 0;  // packed file version
    std::filesystem::path downloads;  // where the installer goes
    std::string suffix;  // after the version in the installer's name ("_x64")
    platform::net::HttpOptions http;  // its abort flag is the updater's own
    // The check runs on the main loop: a server that does not answer holds it this long at most.
    int versionTimeoutMs = 10000;
    // Tells the main window about a complete download; false when there is none.
    std::function<bool(const UpdateInfo&)> notify;
};

// "_x64" on x86_64, else empty.
std::string InstallerSuffix();

class CUpdater {
public:
    explicit CUpdater(UpdaterSetup setup);
    // Aborts a running download (its temporary file is removed) and waits for its thread.
    ~CUpdater();
    CUpdater(const CUpdater&) = delete;
    CUpdater& operator=(const CUpdater&) = delete;

    // True when the server offers a newer version (also on a later call once one was found).
    bool CheckForUpdate();
    // Starts the download of the offered version unless that installer was downloaded before
    // (in this run or an earlier one). False when there is nothing to download or the thread
    // cannot start.
    bool StartUpdateDownload();
    // Tests: waits up to timeoutMs for a started download to end; true when none runs.
    bool WaitForDownload(uint32_t timeoutMs);

    static constexpr uint32_t kStopWaitMs = 3000;

private:
    const UpdaterSetup setup_;
    // Shared with the download thread, which may outlive this object when it does not end in time.
    const std::shared_ptr<std::atomic<bool>> abort_ = std::make_shared<std::atomic<bool>>(false);
    bool updateAvailable_ = false;  // main-loop thread
    UpdateVersion offered_;         // set with updateAvailable_
    platform::sys::Thread download_;
    bool downloadStarted_ = false;  // main-loop thread
};

}  // namespace kestrava
