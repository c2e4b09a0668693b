#include "project/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "base/logfile.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/result_code.h"

namespace kestrava {
namespace fs = std::filesystem;
namespace {

uint32_t LastError() { return platform::sys::ResultFromErrno(errno ? errno : EIO); }

// The temporary files being written now, which a save of the same document must leave alone.
std::mutex g_liveTempsLock;
std::set<fs::path> g_liveTemps;  // guarded by g_liveTempsLock

// The temporary file of a save of `target`: its name with a dot before and six characters after.
std::string TempPattern(const fs::path& target) {
    return (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
}

// A save killed before its rename leaves its temporary file behind: the next save of the same
// document removes every one that no save of this process is writing.
void RemoveLeftoverTemps(const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    std::lock_guard<std::mutex> guard(g_liveTempsLock);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const fs::path leftover = target.parent_path() / name;
        if (g_liveTemps.count(leftover) || !it->is_regular_file(ec)) continue;
        g_logfile.PrintW("Removing the unfinished save \"%s\"", leftover.c_str());
        fs::remove(leftover, ec);
    }
}

void ForgetTemp(const fs::path& temp) {
    std::lock_guard<std::mutex> guard(g_liveTempsLock);
    g_liveTemps.erase(temp);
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
    if (temp_.empty()) return;
    unlink(temp_.c_str());
    ForgetTemp(temp_);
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
    RemoveLeftoverTemps(target);
    std::string pattern = TempPattern(target);
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return LastError();
    // The documents hold stream keys and addresses with passwords: only their owner reads them,
    // whatever mode an earlier version gave the file.
    fchmod(fd, S_IRUSR | S_IWUSR);
    {
        std::lock_guard<std::mutex> guard(g_liveTempsLock);
        g_liveTemps.insert(pattern);
    }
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
    ForgetTemp(temp_);
    temp_.clear();
    SyncFolder(target_.parent_path());
    return 0;
}

}  // namespace kestrava
