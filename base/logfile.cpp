#include "base/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include "base/text.h"
#include "platform/sys/folders.h"
#include "platform/sys/format.h"

utility::CLogfile g_logfile __attribute__((init_priority(101)));

namespace utility {
namespace {

std::string LocalTimeText(const char* format) {
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char text[64];
    size_t n = strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

std::filesystem::path DefaultLogPath() {
    auto folder = platform::sys::UserDataFolder();
    return folder.empty() ? folder : folder / "kestrava.log";
}

void ReportUnopened(const std::filesystem::path& path, int error) {
    const std::string line = "kestrava: no log is written: cannot open \"" + path.string() +
                             "\": " + std::error_code(error, std::generic_category()).message() + "\n";
    std::fputs(line.c_str(), stderr);
}

// Written whole under a temporary name, then renamed over the last copy: a crash mid-copy leaves
// the older copy, never half of this one.
void KeepAsPrevious(int fd, size_t size, const std::filesystem::path& previous) {
    std::string text(size, '\0');
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    const std::filesystem::path temporary = previous.string() + ".tmp";
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) return;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(out, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool closed = close(out) == 0;
    if (written != text.size() || !closed || rename(temporary.c_str(), previous.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace

std::filesystem::path PreviousLogPath(const std::filesystem::path& log) { return log.string() + ".1"; }

CLogfile::CLogfile() {
    const std::filesystem::path path = DefaultLogPath();
    if (path.empty())
        std::fputs("kestrava: no log is written: the user data folder ($XDG_DATA_HOME/Kestrava) cannot be made\n",
                   stderr);
    Open(path);
}

CLogfile::CLogfile(const std::filesystem::path& path) { Open(path); }

void CLogfile::Open(const std::filesystem::path& path) {
    path_ = path;
    if (path.empty()) return;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);  // read too: the kept copy
    if (fd_ < 0) {
        ReportUnopened(path, errno);
        return;
    }
    struct stat st;
    // A log past the kept size starts the run empty; its text stays beside it until the next
    // rotation, so the run before a crash can still be read after the restart. Copied, not
    // renamed: another program of ours may be appending to this very file.
    if (fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) > kMaxKeptSize &&
        (KeepAsPrevious(fd_, static_cast<size_t>(st.st_size), PreviousLogPath(path)), ftruncate(fd_, 0) != 0)) {
        ReportUnopened(path, errno);
        close(fd_);
        fd_ = -1;
        return;
    }
    const std::string banner = LocalTimeText("\r\n%Y-%m-%d  =====================================\r\n\r\n");
    WriteAll(banner.data(), banner.size());
}

CLogfile::~CLogfile() {
    if (fd_ >= 0) {
        PrintW("Destroying global log object");
        close(fd_);
        fd_ = -1;
    }
}

bool CLogfile::WriteAll(const char* data, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd_, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool CLogfile::WriteLine(const std::string& text) {
    std::lock_guard guard(lock_);
    if (fd_ < 0) return false;
    // Time, text and line end leave in one write, so no reader or other process ever sees a
    // torn line; the file has no user-space buffer, so a crash loses nothing already logged.
    std::string line = LocalTimeText("%H:%M:%S ");
    line.reserve(line.size() + text.size() + 2);
    line += text;
    line += "\r\n";
    return WriteAll(line.data(), line.size());
}

bool CLogfile::Write(const void* bytes, size_t count) {
    std::lock_guard guard(lock_);
    if (fd_ < 0 || (!bytes && count)) return false;
    return WriteAll(static_cast<const char*>(bytes), count);
}

bool CLogfile::PrintA(const char* format, ...) {
    if (fd_ < 0) return false;
    va_list args;
    va_start(args, format);
    std::string text = platform::sys::FormatV(format, args);
    va_end(args);
    if (text.size() > kMaxLineLength) text.resize(kMaxLineLength);
    return WriteLine(text);
}

bool CLogfile::PrintW(const char* format, ...) {
    if (fd_ < 0) return false;
    va_list args;
    va_start(args, format);
    std::string text = text::SanitizeUtf8(platform::sys::FormatV(format, args));
    va_end(args);
    text::TruncateCodePoints(text, kMaxLineLength);
    return WriteLine(text);
}

bool CLogfile::WriteString(const char* text) {
    if (!text) return false;
    std::string line = text::SanitizeUtf8(text);
    text::TruncateCodePoints(line, kMaxLineLength);
    return WriteLine(line);
}

}  // namespace utility
