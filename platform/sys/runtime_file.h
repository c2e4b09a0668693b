#pragma once
// Files that stand for named objects shared with our other processes (mutexes, sections,
// events): each lives in the user's 0700 runtime folder under its object's name, and is used
// only when it is a regular file of this user, never through a link. What refuses a file says
// why, so the caller can log it.
#include <filesystem>
#include <string>

namespace platform::sys {

// RuntimeFolder()/name; empty for an empty name, one holding "/" or a NUL, or no runtime folder.
std::filesystem::path RuntimeFilePath(const std::string& name);

// How strictly an opened file is checked: every file must be a regular file owned by this user;
// a private one must also have mode 0600 exactly (a file others may read or write is refused).
enum class RuntimeFileAccess { kOwned, kPrivate };

struct RuntimeFileOpen {
    int fd = -1;          // open, close-on-exec, read/write; -1 when refused or missing
    bool missing = false;  // the file does not exist (not a refusal)
    std::string refusal;   // why an existing file was refused or could not be opened
};

// Opens (with O_CREAT in `flags`, creates with mode 0600) the file at path for reading and
// writing, never following a link, and checks it as `access` says.
RuntimeFileOpen OpenRuntimeFile(const std::filesystem::path& path, int flags, RuntimeFileAccess access);

}  // namespace platform::sys
