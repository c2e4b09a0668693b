/*
 * Makes, locks and removes the folder of one profile, and clears away folders left unlocked. The
 * mark of use is a flock on the folder itself, which the kernel drops once its last descriptor
 * closes, also when a process is killed. Creation sweeps, makes, locks and renames in that order.
 */
#include "platform/web/profile_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform::web {

namespace {

constexpr const char kPrefix[] = "web-profile-";

// A profile is born under this prefix and takes kPrefix only once it is locked, so a sweep never
// sees an unlocked profile that is still being made.
constexpr const char kNewPrefix[] = "web-new-";

int OpenFolderLock(const std::filesystem::path& folder) {
    // Without O_CLOEXEC a started program would inherit the descriptor and keep the lock after the
    // owner is gone.
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void ProfileFolder::SweepStale(const std::filesystem::path& parent) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || !entry.is_directory(error) || entry.is_symlink(error)) continue;
        const int fd = OpenFolderLock(entry.path());
        if (fd < 0) continue;
        // Each open has its own lock, so a profile in use refuses this one even within the same
        // process.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(entry.path(), error);
        close(fd);
    }
}

std::optional<ProfileFolder> ProfileFolder::Create(const std::filesystem::path& parent) {
    if (parent.empty()) return std::nullopt;
    SweepStale(parent);
    std::string pattern = (parent / (std::string(kNewPrefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return std::nullopt;
    const std::filesystem::path made = pattern;
    const int fd = OpenFolderLock(made);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) close(fd);
        std::error_code error;
        std::filesystem::remove_all(made, error);
        return std::nullopt;
    }
    // "web-new-Ab12Cd" becomes "web-profile-Ab12Cd"; sizeof counts the closing zero, hence the
    // minus 1.
    const std::filesystem::path named =
        parent / (kPrefix + made.filename().string().substr(sizeof(kNewPrefix) - 1));
    // The lock belongs to the open folder, not to its name, so it stays held through the rename.
    if (rename(made.c_str(), named.c_str()) != 0) {
        close(fd);
        std::error_code error;
        std::filesystem::remove_all(made, error);
        return std::nullopt;
    }
    return ProfileFolder(named, fd);
}

ProfileFolder::ProfileFolder(ProfileFolder&& other) noexcept
    : path_(std::move(other.path_)), lockFd_(other.lockFd_) {
    // With both cleared, the moved-from object's destructor neither removes the folder nor closes
    // the lock.
    other.path_.clear();
    other.lockFd_ = -1;
}

ProfileFolder::~ProfileFolder() {
    if (!path_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    if (lockFd_ >= 0) close(lockFd_);
}

}  // namespace platform::web
