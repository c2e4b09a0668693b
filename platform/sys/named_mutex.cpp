/*
 * Keeps a lock file open per mutex and maps locking onto flock. Open must succeed first; without a
 * descriptor, locking fails and unlocking does nothing. The kernel ties an flock to the open file,
 * not to the process, which lets IsHeld test through a descriptor of its own.
 */
#include "platform/sys/named_mutex.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/sys/runtime_file.h"

namespace platform::sys {

namespace {

std::filesystem::path LockPath(const std::string& name) {
    return name.empty() ? std::filesystem::path() : RuntimeFilePath(name + ".lock");
}

int OpenLockFile(const std::filesystem::path& path, int flags) {
    return OpenRuntimeFile(path, flags, RuntimeFileAccess::kOwned).fd;
}

bool FlockRetrying(int fd, int operation) {
    // A signal can interrupt a waiting flock, which is then repeated; with LOCK_NB a lock held
    // elsewhere fails at once.
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) return false;
    return true;
}

}  // namespace

bool NamedMutex::Open(const std::string& name) {
    // Opening again first drops the old file, and with it a lock still held.
    Close();
    fd_ = OpenLockFile(LockPath(name), O_CREAT);
    return fd_ >= 0;
}

void NamedMutex::Close() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
}

bool NamedMutex::Lock() { return fd_ >= 0 && FlockRetrying(fd_, LOCK_EX); }

bool NamedMutex::TryLock() { return fd_ >= 0 && FlockRetrying(fd_, LOCK_EX | LOCK_NB); }

void NamedMutex::Unlock() {
    if (fd_ >= 0) FlockRetrying(fd_, LOCK_UN);
}

bool NamedMutex::IsHeld(const std::string& name) {
    // Without O_CREAT a missing file stays missing and reads as not held.
    const int fd = OpenLockFile(LockPath(name), 0);
    if (fd < 0) return false;
    // A shared lock is refused exactly while someone holds the exclusive one.
    const bool held = !FlockRetrying(fd, LOCK_SH | LOCK_NB);
    ::close(fd);
    return held;
}

}  // namespace platform::sys
