/*
 * Turns an object name into a path in the runtime folder and opens the file there only after
 * checking what it is. An unusable name travels as an empty path, which the open reports as a
 * refusal. The checks run on the descriptor, not the path, so the file judged is the file handed
 * out.
 */
#include "platform/sys/runtime_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sys/folders.h"

namespace platform::sys {

std::filesystem::path RuntimeFilePath(const std::string& name) {
    // A slash could lead out of the folder, and a NUL would cut the name short at c_str().
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return {};
    const std::filesystem::path folder = RuntimeFolder();
    if (folder.empty()) return {};
    return folder / name;
}

namespace {

std::string Refusal(const struct stat& st, RuntimeFileAccess access) {
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_uid != ::getuid()) return "owned by user " + std::to_string(st.st_uid);
    // Set-id and sticky bits are printed but not compared; 0640 gives "mode 0640, not 0600".
    if (access == RuntimeFileAccess::kPrivate && (st.st_mode & 0777) != 0600) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("mode ") + mode + ", not 0600";
    }
    return {};
}

}  // namespace

RuntimeFileOpen OpenRuntimeFile(const std::filesystem::path& path, int flags, RuntimeFileAccess access) {
    RuntimeFileOpen result;
    if (path.empty()) {
        result.refusal = "no usable name or runtime folder";
        return result;
    }
    // O_NONBLOCK: a FIFO planted under the name must not hang the open.
    const int fd = ::open(path.c_str(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (errno == ENOENT) result.missing = true;
        else result.refusal = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) result.refusal = std::strerror(errno);
    else result.refusal = Refusal(st, access);
    if (!result.refusal.empty()) {
        ::close(fd);
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the descriptor belongs to the caller, back in blocking mode.
    result.fd = fd;
    return result;
}

}  // namespace platform::sys
