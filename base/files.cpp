/*
 * Writes embedded resources out to disk and builds folder trees, reporting failure by a bool in
 * the first case and by CKVExcept in the second.
 */
#include "base/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "base/kv_except.h"
#include "platform/sys/resources.h"

bool SaveResourceToFile(std::string_view name, std::string_view type, const std::filesystem::path& file) {
    auto bytes = platform::sys::FindResource(name, type);
    if (bytes.empty()) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the state returned below.
    out.close();
    return static_cast<bool>(out);
}

void CreateDirectoryTree(const std::filesystem::path& folder) {
    std::string path = folder.string();
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw CKVExcept("Could not create directory \"%s\" because a file with the same name exists", path.c_str());
    }
    if (path.empty()) throw CKVExcept("Could not create directory: %s", path.c_str());
    // A trailing separator names the same folder.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    // Parents come first: "/a/b/c" recurses with "/a/b", then "/a", where the slash at 0 stops it.
    if (slash != std::string::npos && slash > 0) CreateDirectoryTree(path.substr(0, slash));
    // EEXIST is accepted because another thread or process may have made the folder since the stat
    // above.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw CKVExcept("Could not create directory: %s", path.c_str());
}
