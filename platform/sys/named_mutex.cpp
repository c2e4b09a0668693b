#include "platform/sys/named_mutex.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/sys/folders.h"

namespace platform::sys {

namespace {

std::filesystem::path LockPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return {};
    const std::filesystem::path folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder / (name + ".lock");
}

int OpenLockFile(const std::filesystem::path& path, int flags) {
    if (path.empty()) return -1;
    const int fd = ::open(path.c_str(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool FlockRetrying(int fd, int operation) {
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) return false;
    return true;
}

}  // namespace

bool NamedMutex::Open(const std::string& name) {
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
    const int fd = OpenLockFile(LockPath(name), 0);
    if (fd < 0) return false;
    // A shared lock is refused exactly while someone holds the exclusive one.
    const bool held = !FlockRetrying(fd, LOCK_SH | LOCK_NB);
    ::close(fd);
    return held;
}

}  // namespace platform::sys
