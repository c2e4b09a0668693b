/*
 * Finds the folders the program reads from and creates those it writes to. GetResourceFolder and
 * GetLibsFolder each own a static KeptFolder, which asks LocateFolder under its lock until a
 * folder turns up and then returns the kept text. The user data, picture and video folders are
 * asked of the platform layer on each call. CreateOutputFolder is separate and remembers only
 * which failures it has logged.
 */
#include "base/app_folders.h"

#include <mutex>
#include <set>
#include <system_error>

#include "base/logfile.h"
#include "platform/sys/folders.h"
#include "platform/sys/result_code.h"

namespace fs = std::filesystem;

namespace {

// Keeps a found folder for the life of the process; a miss is logged and looked for again.
class KeptFolder {
public:
    // Only the pointers are kept, so the three texts must outlive the object; string literals do.
    KeptFolder(const char* primary, const char* development, const char* missingLine)
        : primary_(primary), development_(development), missingLine_(missingLine) {}

    std::string Get() {
        std::lock_guard<std::mutex> guard(lock_);
        if (folder_.empty()) {
            folder_ = LocateFolder(platform::sys::ExecutableFolder(), primary_, development_);
            if (folder_.empty()) g_logfile.WriteString(missingLine_);
        }
        return folder_;
    }

private:
    const char* primary_;
    const char* development_;
    const char* missingLine_;
    std::mutex lock_;
    std::string folder_;
};

}  // namespace

std::string LocateFolder(const fs::path& exeFolder, const char* primary, const char* development) {
    // Without this, the candidates would be relative paths and be looked up in the current working
    // directory.
    if (exeFolder.empty()) return {};
    for (const char* candidate : {primary, development}) {
        // Resolves ".." in the text alone, without following links: "/w/build/bin" with
        // "../../res" gives "/w/res".
        fs::path folder = (exeFolder / candidate).lexically_normal();
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            std::string text = folder.string();
            if (text.back() != '/') text += '/';
            return text;
        }
    }
    return {};
}

std::string GetUserDataFolder() { return platform::sys::UserDataFolder().string(); }

std::string GetResourceFolder() {
    static KeptFolder folder("res", "../../res", "ERROR: Can't locate resource folder");
    return folder.Get();
}

std::string GetLibsFolder() {
    static KeptFolder folder("libs", "../../libs", "ERROR: Can't locate libs folder");
    return folder.Get();
}

std::string DefaultSnapshotFolder() { return (platform::sys::PicturesFolder() / "Kestrava").string(); }

std::string DefaultRecordingFolder() { return (platform::sys::VideosFolder() / "Kestrava").string(); }

bool CreateOutputFolder(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    fs::create_directories(folder, error);
    if (!error && fs::is_directory(folder, error)) return true;
    // Gives the log line a real error code when creation reported none but the path is still no
    // folder.
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    static std::mutex lock;
    static std::set<std::string> reported;  // guarded by lock
    std::lock_guard<std::mutex> guard(lock);
    // insert reports true only for a text not yet in the set. Entries are never removed, and the
    // same folder spelled differently counts as another one.
    if (reported.insert(folder).second)
        g_logfile.PrintW("Failed to create folder \"%s\", error 0x%08X", folder.c_str(),
                         platform::sys::ResultFromErrno(error.value()));
    return false;
}
