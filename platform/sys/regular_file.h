#pragma once
// Files that must be plain files: the program's own documents (options, projects) are read and
// replaced only when they are regular files, whatever links lead to them. A FIFO opened for
// reading would block forever, and a save renamed over a device node, FIFO or directory that a
// link names would replace that node (as root, a link to /dev/zero would replace /dev/zero).
#include <filesystem>

namespace platform::sys {

// Opens the file for reading without blocking, following links. Returns the descriptor (close-on-
// exec, blocking again), or -1 with errno set: EISDIR for a directory, EINVAL for any other file
// that is not a regular one (FIFO, device, socket), else the error of open().
int OpenRegularFileForReading(const std::filesystem::path& path);

// Where a save of `path` goes: links followed to the file they name. Empty, with `error` set
// (EISDIR for a directory, EINVAL for another file that is not a regular one), when that file
// exists and is not a regular file; a file that does not exist yet may be made there.
std::filesystem::path RegularFileTarget(const std::filesystem::path& path, int& error);

}  // namespace platform::sys
