#include "project/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/logfile.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/result_code.h"

namespace kestrava {
namespace fs = std::filesystem;
namespace {

uint32_t LastError() { return platform::sys::ResultFromErrno(errno ? errno : EIO); }

// The mode a newly created file gets from open(): 0666 less the process umask, read without
// changing it (umask() would race with other threads creating files).
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 0644;
}

// The program's documents are plain files: anything else is refused with a line saying so.
uint32_t RefuseNotRegular(const char* action, const fs::path& path, int error) {
    g_logfile.PrintW("Refusing to %s \"%s\": not a regular file", action, path.c_str());
    return platform::sys::ResultFromErrno(error);
}

void SyncFolder(const fs::path& folder) {
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

}  // namespace

FileStream::FileStream(int fd, fs::path target, fs::path temp)
    : fd_(fd), target_(std::move(target)), temp_(std::move(temp)) {}

FileStream::~FileStream() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

uint32_t FileStream::OpenFile(const fs::path& path, std::unique_ptr<FileStream>& out, bool write) {
    out.reset();
    errno = 0;
    if (!write) {
        int fd = platform::sys::OpenRegularFileForReading(path);
        if (fd < 0 && (errno == EISDIR || errno == EINVAL)) return RefuseNotRegular("read", path, errno);
        if (fd < 0) return LastError();
        out.reset(new FileStream(fd, path, {}));
        return 0;
    }
    // A link is written through: the file it names is replaced, the link stays.
    int error = 0;
    fs::path target = platform::sys::RegularFileTarget(path, error);
    if (error) return RefuseNotRegular("write", path, error);
    if (target.filename().empty()) return platform::sys::ResultFromErrno(EISDIR);
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return LastError();
    struct stat st;
    const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    fchmod(fd, mode);
    out.reset(new FileStream(fd, target, pattern));
    return 0;
}

uint32_t FileStream::CopyFile(const fs::path& from, const fs::path& to) {
    std::unique_ptr<FileStream> source, target;
    uint32_t code = OpenFile(from, source, false);
    if (!code) code = OpenFile(to, target, true);
    char buffer[65536];
    for (size_t read = 1; !code && read > 0;) {
        code = source->Read(buffer, sizeof buffer, read);
        if (!code) code = target->Write(buffer, read);
    }
    return code ? code : target->Commit();
}

uint32_t FileStream::Read(void* buffer, size_t count, size_t& read) {
    read = 0;
    for (;;) {
        ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0) {
            read = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR) return LastError();
    }
}

uint32_t FileStream::Write(const void* buffer, size_t count) {
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = ::write(fd_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

uint32_t FileStream::Size(uint64_t& size) {
    struct stat st;
    if (fstat(fd_, &st) != 0) return LastError();
    size = static_cast<uint64_t>(st.st_size);
    return 0;
}

uint32_t FileStream::Commit() {
    if (temp_.empty()) return platform::sys::ResultFromErrno(EBADF);
    if (fsync(fd_) != 0) return LastError();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return LastError();
    // Once more just before: the target may have been replaced since the file was opened.
    struct stat st;
    if (lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return RefuseNotRegular("write", target_, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (rename(temp_.c_str(), target_.c_str()) != 0) return LastError();
    temp_.clear();
    SyncFolder(target_.parent_path());
    return 0;
}

}  // namespace kestrava
