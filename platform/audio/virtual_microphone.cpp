/*
 * Feeds sound blocks into a FIFO that another process reads. Open checks the path and tries to
 * connect; Write connects by itself when there is no descriptor, so readers may come and go. Open,
 * IsOpen and Write share the descriptor and the valid flag under one mutex, while Probe only looks
 * at the path.
 */
#include "platform/audio/virtual_microphone.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys/folders.h"
#include "platform/sys/result_code.h"

namespace platform::audio {

namespace {

bool IsOurFifo(const struct stat& st) { return S_ISFIFO(st.st_mode) && st.st_uid == geteuid(); }

// Writes with SIGPIPE held back, so a reader that vanished gives EPIPE instead of ending the
// process; a SIGPIPE raised by this write is taken off the thread again.
ssize_t WriteWithoutSigpipe(int fd, const void* data, size_t bytes, int& error) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t written = write(fd, data, bytes);
    // Saved at once, before the signal calls below can change errno.
    error = written < 0 ? errno : 0;
    if (error == EPIPE) {
        timespec zero{};
        // The blocked SIGPIPE is still pending and would strike when the old mask returns, so it
        // is taken here; the zero timeout keeps this from waiting.
        while (sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {}
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return written;
}

}  // namespace

std::filesystem::path VirtualMicrophone::DefaultPath() {
    std::filesystem::path folder = sys::RuntimeFolder();
    return folder.empty() ? folder : folder / "kvaudio_w";
}

VirtualMicrophone::VirtualMicrophone(std::filesystem::path fifo) : path_(std::move(fifo)) {}

VirtualMicrophone::~VirtualMicrophone() {
    if (fd_ >= 0) close(fd_);
}

// Uses lstat, so a link to a FIFO answers 0 as well.
uint32_t VirtualMicrophone::Probe() const {
    struct stat st {};
    if (path_.empty() || lstat(path_.c_str(), &st) != 0) return 0;
    return IsOurFifo(st) ? kProbeAnswer : 0;
}

int VirtualMicrophone::OpenWriter(int& error) const {
    // Without O_NONBLOCK this open would block until a reader comes; with it, a missing reader
    // gives ENXIO.
    int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    // Checked again on the open descriptor, as the path may have been replaced since it was last
    // looked at.
    if (fstat(fd, &st) != 0 || !IsOurFifo(st)) {
        close(fd);
        error = EACCES;
        return -1;
    }
    error = 0;
    return fd;
}

uint32_t VirtualMicrophone::Open() {
    std::lock_guard<std::mutex> lock(lock_);
    if (path_.empty()) return sys::ResultFromErrno(ENOENT);
    struct stat st {};
    if (lstat(path_.c_str(), &st) != 0) return sys::ResultFromErrno(errno);
    if (!IsOurFifo(st)) return sys::ResultFromErrno(EACCES);
    // Means that the FIFO passed the checks, not that a reader is connected; nothing sets it back.
    valid_ = true;
    if (fd_ < 0) {
        int error = 0;
        fd_ = OpenWriter(error);  // no reader yet (ENXIO) is fine: writes look again
    }
    return 0;
}

bool VirtualMicrophone::IsOpen() const {
    std::lock_guard<std::mutex> lock(lock_);
    return valid_;
}

uint32_t VirtualMicrophone::Write(const void* data, size_t bytes) {
    if (bytes == 0) return 0;
    if (bytes > kMaxBlockBytes) return sys::ResultFromErrno(EINVAL);
    std::lock_guard<std::mutex> lock(lock_);
    int error = 0;
    if (fd_ < 0) fd_ = OpenWriter(error);
    if (fd_ < 0) return sys::ResultFromErrno(error);
    if (WriteWithoutSigpipe(fd_, data, bytes, error) >= 0) return 0;
    // A full pipe (EAGAIN) drops this block but keeps the connection. After EPIPE, say, the
    // descriptor is closed, and later writes return ENXIO until a reader opens the FIFO again.
    if (error != EAGAIN) {
        close(fd_);  // the reader went away: connect again on a later write
        fd_ = -1;
    }
    return sys::ResultFromErrno(error);
}

}  // namespace platform::audio
