/*
 * Scans the plug-in folders for shared objects and turns each usable one into an owned object in a
 * list. Every candidate is first built as a plain probe that tells the module's type, then as the
 * class for that type, and joins the list unless its name and version are already there. The
 * public methods take the same lock, and loadPlugins takes it again through unloadAll and
 * loadPlugin, so the lock has to let its owning thread enter more than once.
 */
#include "video/sources/plugins/plugin_manager.h"

#include <algorithm>
#include <system_error>

#include "base/app_folders.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "platform/sys/folders.h"

namespace kestrava::plugin {

namespace {

// The "*.so" entries of the folder, sorted by name; none when it cannot be read. Links are kept
// as they are, so a broken one is tried and logged like any other file that does not load.
std::vector<std::filesystem::path> ModuleFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code a missing folder comes back as an error here rather than as an
    // exception, and the caller gets an empty list.
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return files;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::filesystem::path& path = entry.path();
        // The extension must match exactly, so "a.so.1" and "a.SO" are left out. A folder named
        // "x.so" is left out too.
        if (path.extension() == ".so" && !entry.is_directory(error)) files.push_back(path);
    }
    // Directory order is unspecified. Sorting fixes which of two equal plug-ins is met first, so
    // the same one stays on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// All three numbers count: 1.2.3 and 1.2.4 of one plug-in are different and can be loaded side by
// side.
bool SameVersion(const Version& a, const Version& b) {
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
}

}  // namespace

std::vector<std::filesystem::path> DefaultPluginFolders() {
    std::vector<std::filesystem::path> folders;
    const std::string userData = GetUserDataFolder();
    // Without this test an empty folder name would give the relative path "plugins", looked up
    // from the working directory.
    if (!userData.empty()) folders.push_back(std::filesystem::path(userData) / "plugins");
    folders.push_back(platform::sys::ExecutableFolder() / "plugins");
    return folders;
}

CPluginManager::CPluginManager(std::vector<std::filesystem::path> folders, ModuleOpener open)
    : folders_(std::move(folders)), open_(std::move(open)) {}

CPluginManager::~CPluginManager() { unloadAll(); }

int32_t CPluginManager::loadPlugins() {
    CAutoLock lock(lock_);
    // Has to come first: entries left from an earlier load would make isLoaded turn the same
    // modules away as duplicates.
    unloadAll();
    for (const std::filesystem::path& folder : folders_)
        for (const std::filesystem::path& file : ModuleFiles(folder)) loadPlugin(file.string());
    return int32_t(plugins_.size());
}

bool CPluginManager::loadPlugin(const std::string& path) {
    CAutoLock lock(lock_);
    g_logfile.PrintW("Loading plugin \"%s\"", path.c_str());
    // A failure ends here as a logged false, so one bad module does not stop loadPlugins from
    // trying the next file.
    try {
        IPluginInstance probe(path, open_);
        std::unique_ptr<IPluginInstance> plugin = build(path, probe.getType());
        if (!plugin) return false;
        // The name and version are read from the finished object, so a duplicate is noticed only
        // after it was built. Returning destroys it, and then the probe.
        if (isLoaded(*plugin)) {
            g_logfile.PrintW("Plugin \"%s\" already added. Skipping.", plugin->getPluginName().c_str());
            return false;
        }
        plugins_.push_back(std::move(plugin));
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Error loading \"%s\": %s", path.c_str(), e.Message());
        return false;
    } catch (...) {
        g_logfile.PrintW("Unknown error loading \"%s\"", path.c_str());
        return false;
    }
    g_logfile.PrintW("Successfully loaded \"%s\"", path.c_str());
    return true;
}

std::unique_ptr<IPluginInstance> CPluginManager::build(const std::string& path, int32_t type) {
    if (type == kImageSource) return std::make_unique<CImagePlugin>(path, open_);
    if (type == kWebSource) return std::make_unique<CWebPlugin>(path, open_);
    return nullptr;
}

bool CPluginManager::isLoaded(IPluginInstance& plugin) {
    const std::string name = plugin.getPluginName();
    const Version version = plugin.getPluginVersion();
    return std::any_of(plugins_.begin(), plugins_.end(), [&](const std::unique_ptr<IPluginInstance>& loaded) {
        return loaded->getPluginName() == name && SameVersion(loaded->getPluginVersion(), version);
    });
}

void CPluginManager::unloadAll() {
    CAutoLock lock(lock_);
    // In load order: each is destroyed before the next, as the list holds them.
    for (std::unique_ptr<IPluginInstance>& plugin : plugins_) plugin.reset();
    plugins_.clear();
}

int32_t CPluginManager::getPluginCount() {
    CAutoLock lock(lock_);
    return int32_t(plugins_.size());
}

// The list keeps ownership. The lock covers the lookup alone, not what the caller later does with
// the object.
IPluginInstance* CPluginManager::getPlugin(int32_t index) {
    CAutoLock lock(lock_);
    if (index < 0 || size_t(index) >= plugins_.size()) return nullptr;
    return plugins_[size_t(index)].get();
}

}  // namespace kestrava::plugin
