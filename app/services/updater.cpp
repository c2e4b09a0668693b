/*
 * Asks the update server for its version text, compares it with the running version and fetches a
 * newer installer on a background thread. CheckForUpdate must find a newer version before
 * StartUpdateDownload does anything, and that finding stays for the life of the object.
 * DownloadUpdate works on copies and records and announces the installer only once it has its
 * final name. The shared abort flag lets the destructor end a transfer in progress.
 */
#include "app/services/updater.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unistd.h>
#include <fcntl.h>

#include "app/services/url_transfer.h"
#include "base/logfile.h"
#include "base/registry.h"
#include "platform/sys/result_code.h"

namespace kestrava {

namespace {

// The registry reader's limit for "Downloaded Update": a longer value counts as absent.
constexpr size_t kDownloadedUpdateReadLimit = 16;
// The version text is a few bytes: a longer answer is not one.
constexpr size_t kVersionTextLimit = 4096;

// The file's bytes reach the disk before the rename makes it the installer.
void FlushToDisk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Download thread: leaves the installer under its final name or nothing. It works on copies
// only, so that it needs nothing of the updater.
void DownloadUpdate(const UpdaterSetup& setup, const UpdateVersion& offered, const std::atomic<bool>* abort) {
    g_logfile.PrintW("Downloading update");
    const std::string version = offered.Text();
    const std::string name = "KestravaSetup" + version + setup.suffix + ".msi";
    const std::filesystem::path temporary = setup.downloads / ("~" + name + "~");
    const std::filesystem::path installer = setup.downloads / name;
    std::error_code error;
    std::filesystem::create_directories(setup.downloads, error);
    platform::net::HttpOptions http = setup.http;
    http.abort = abort;
    if (!DownloadToFile(setup.base + name, temporary, http)) return;
    FlushToDisk(temporary);
    // Both names lie in the same folder, so the installer's name appears in one step and never
    // stands for a half-written file.
    std::filesystem::rename(temporary, installer, error);
    if (error) {
        g_logfile.PrintA("CInstaller MoveFileEx() failed. Error 0x%08X",
                         platform::sys::ResultFromErrno(error.value()));
        return;
    }
    // Written after the rename, so a run cut short before this point downloads again instead of
    // recording an installer that was never put in place.
    WriteRegistryString(kRegDownloadedUpdate, version);
    if (setup.notify) setup.notify(UpdateInfo{installer, version});
}

}  // namespace

std::string InstallerSuffix() {
#if defined(__x86_64__)
    return "_x64";
#else
    return "";
#endif
}

CUpdater::CUpdater(UpdaterSetup setup) : setup_(std::move(setup)) {}

CUpdater::~CUpdater() {
    // The thread's body ignores its stop token, so this flag has to be set before the join to end
    // a running transfer.
    abort_->store(true);
    if (!download_.Join(kStopWaitMs)) g_logfile.PrintA("Update download did not end in time; left to end by itself");
}

bool CUpdater::CheckForUpdate() {
    g_logfile.PrintW("Checking for Kestrava update");
    if (updateAvailable_) return true;
    const UpdateVersion running = UpdateVersionOf(setup_.runningVersion);
    platform::net::HttpOptions http = setup_.http;
    http.abort = abort_.get();
    http.maxBodyBytes = kVersionTextLimit;
    // A shorter limit from the caller is kept: with the default of 10000, 3000 stays 3000 and
    // 60000 becomes 10000.
    http.totalTimeoutMs = std::min(http.totalTimeoutMs, setup_.versionTimeoutMs);
    std::string text;
    std::optional<UpdateVersion> offered;
    if (ReadUrlToMemory(setup_.base + "ver.txt", text, http)) {
        offered = ParseUpdateVersion(text);
        if (!offered) g_logfile.PrintW("The update server's version text holds no version");
    }
    if (!offered) return false;
    // Compared part by part as numbers, so 10.10.0 is newer than 10.9.5.
    if (*offered > running) {
        offered_ = *offered;
        updateAvailable_ = true;
        g_logfile.PrintA("New version of Kestrava is available: v%s", offered_.Text().c_str());
    } else if (*offered < running) {
        g_logfile.PrintW("Current version of Kestrava is newer than the one available on the update server");
    } else {
        g_logfile.PrintW("Latest version of Kestrava is already installed");
    }
    return updateAvailable_;
}

bool CUpdater::StartUpdateDownload() {
    if (!updateAvailable_) return false;
    if (ReadRegistryString(kRegDownloadedUpdate, kDownloadedUpdateReadLimit) == offered_.Text()) return true;
    // Stays set after the thread ends, even when the download failed, which keeps it to one
    // download per run.
    if (downloadStarted_) return true;
    // The captured shared pointer keeps the flag alive for a thread that outlives this object, so
    // the plain pointer passed on stays valid.
    downloadStarted_ = download_.Start("update download", [setup = setup_, offered = offered_, abort = abort_](
                                                               const platform::sys::StopToken&) {
        DownloadUpdate(setup, offered, abort.get());
    });
    return downloadStarted_;
}

bool CUpdater::WaitForDownload(uint32_t timeoutMs) {
    if (!download_.Joinable()) return true;
    return download_.Join(timeoutMs);
}


}  // namespace kestrava
