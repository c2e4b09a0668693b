/*
 * Compares the stored version with the given one and, on a difference, stores the new one and
 * deletes cached pictures by name pattern or whole folder. Deletion is best effort: errors go into
 * error codes that nothing reads.
 */
#include "app/cache_cleaning.h"

#include <filesystem>

#include "base/app_folders.h"
#include "base/logfile.h"
#include "base/registry.h"
#include "base/system_helpers.h"

namespace fs = std::filesystem;

namespace {

bool MatchesPattern(const std::string& name, const char* prefix, const char* suffix) {
    // The length check keeps prefix and suffix from overlapping: "scene" and ".png" need at least
    // 9 characters, so "scene.png" and "scene12.png" match. Case matters.
    const std::string p(prefix), s(suffix);
    return name.size() >= p.size() + s.size() && name.compare(0, p.size(), p) == 0 &&
           name.compare(name.size() - s.size(), s.size(), s) == 0;
}

// Deletes the plain files of the folder whose names match; failures are ignored.
void DeleteMatching(const fs::path& folder, const char* prefix, const char* suffix) {
    std::error_code ec;
    // With an error code, a folder that cannot be opened yields an empty range instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        if (MatchesPattern(entry.path().filename().string(), prefix, suffix)) {
            std::error_code removeError;
            fs::remove(entry.path(), removeError);
        }
    }
}

}  // namespace

bool CleanCacheFiles(const std::string& versionText) {
    if (ReadRegistryString(kRegAppVersion) == versionText) return false;
    g_logfile.PrintW("Cleaning program cache files");
    // Stored before anything is deleted, so a file that could not be removed is not tried again
    // until the version changes.
    WriteRegistryString(kRegAppVersion, versionText);

    const std::string dataFolder = GetUserDataFolder();
    if (dataFolder.empty()) return true;
    const fs::path folder(dataFolder);
    DeleteMatching(folder, "scene", ".png");
    DeleteMatching(folder, "img", ".gif");
    std::error_code ec;
    fs::remove_all(folder / "Gifs", ec);
    fs::remove_all(folder / "thumbnails", ec);
    fs::remove(folder / "loading.gif", ec);
    return true;
}

void CleanCacheFiles() { CleanCacheFiles(FileVersionText(GetFileVersion(nullptr))); }
