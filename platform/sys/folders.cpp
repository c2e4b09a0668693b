/*
 * Finds the user's folders from environment variables, the user-dirs.dirs file and /proc, and
 * reports failure as an empty path rather than an exception. The data and config folders share one
 * route: take the XDG base or its default below HOME, then create the program's folder in it. The
 * media folders are looked up but not created. The runtime folder is the strict one, handed out
 * only after its type, owner and mode have been checked.
 */
#include "platform/sys/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform::sys {
namespace fs = std::filesystem;
namespace {

fs::path HomeFolder() {
    // HOME set to an empty string counts as missing.
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path();
}

// An XDG variable must hold an absolute path to count.
fs::path XdgBase(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return fs::path(value);
    fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / fallbackBelowHome;
}

fs::path EnsureFolder(const fs::path& base, const char* name) {
    if (base.empty()) return {};
    fs::path folder = base / name;
    // With an error code neither call throws; the path is returned even when the folder could not
    // be made, so callers learn of that when they use it.
    std::error_code ec;
    if (!fs::exists(folder, ec)) fs::create_directories(folder, ec);
    return folder;
}

// Reads XDG_<NAME>_DIR="$HOME/..." from user-dirs.dirs.
fs::path UserDir(const char* key, const char* fallbackName) {
    fs::path home = HomeFolder();
    fs::path config = XdgBase("XDG_CONFIG_HOME", ".config");
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string("XDG_") + key + "_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME" is five characters long: with HOME=/home/u, "$HOME/Bilder" becomes
        // "/home/u/Bilder".
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) break;
            value = home.string() + value.substr(5);
        }
        // An empty or relative value is passed over and the search goes on; the first absolute one
        // wins.
        if (!value.empty() && value[0] == '/') return fs::path(value);
    }
    return home.empty() ? fs::path() : home / fallbackName;
}

bool IsPrivateFolderOfOurs(const fs::path& folder) {
    struct stat st;
    // lstat looks at a link itself, so a link to a good folder still fails the directory test.
    if (lstat(folder.c_str(), &st) != 0) return false;
    // The mask 077 covers group and others: 0700 passes, 0750 leaves 050 and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

fs::path UserDataFolder() { return EnsureFolder(XdgBase("XDG_DATA_HOME", ".local/share"), "Kestrava"); }
fs::path UserConfigFolder() { return EnsureFolder(XdgBase("XDG_CONFIG_HOME", ".config"), "Kestrava"); }
fs::path PicturesFolder() { return UserDir("PICTURES", "Pictures"); }
fs::path VideosFolder() { return UserDir("VIDEOS", "Videos"); }
fs::path DownloadsFolder() { return UserDir("DOWNLOAD", "Downloads"); }

fs::path RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder = runtime && runtime[0] == '/' ? fs::path(runtime) / "kestrava"
                                                   : fs::path("/tmp") / ("kestrava-" + std::to_string(getuid()));
    // An existing folder is fine at this point, because the check below runs on new and old
    // folders alike.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateFolderOfOurs(folder) ? folder : fs::path();
}

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

fs::path ExecutableFolder() { return ExecutablePath().parent_path(); }

}  // namespace platform::sys
