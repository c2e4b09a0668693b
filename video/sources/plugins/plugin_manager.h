#pragma once
// The plug-in host: loads the plug-in modules once at start, keeps them in load order for the
// add-source actions, and unloads them (release, then the module) at the end. Loading walks the
// plug-in folders in order, each sorted by file name, and tries every "*.so" in them; a file
// that is no plug-in is logged and passed over. Two modules with the same name and version are
// one plug-in, and the first one found stays: the user's own folder comes first, so a copy
// installed there wins over the program's.
//
// Any thread may call it; the manager lock serialises loading, unloading and the list. A plug-in
// object from getPlugin stays valid until the next loadPlugins or unloadAll.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/auto_lock.h"
#include "video/sources/plugins/plugin_instances.h"
#include "video/sources/plugins/plugin_module.h"

namespace kestrava::plugin {

// The per-user data folder's "plugins" folder (left out while there is no data folder), then the
// "plugins" folder beside the executable.
std::vector<std::filesystem::path> DefaultPluginFolders();

class CPluginManager {
public:
    explicit CPluginManager(std::vector<std::filesystem::path> folders = DefaultPluginFolders(),
                            ModuleOpener open = OpenSharedObject);
    // unloadAll.
    virtual ~CPluginManager();
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    // Unloads what is loaded, then loads every folder's modules; the number of plug-ins loaded.
    // A folder that does not exist is passed over without a word.
    int32_t loadPlugins();
    // Adds the module at the path; false, with the reason logged, when it is no plug-in, another
    // type of plug-in (silently) or one already loaded.
    bool loadPlugin(const std::string& path);
    // Destroys every plug-in in load order; a second call finds nothing to do.
    void unloadAll();
    int32_t getPluginCount();
    // Null for an index out of range.
    IPluginInstance* getPlugin(int32_t index);

private:
    // The plug-in object for the module's type; null for a type the host does not know.
    std::unique_ptr<IPluginInstance> build(const std::string& path, int32_t type);
    bool isLoaded(IPluginInstance& plugin);

    CriticalSection lock_;
    std::vector<std::unique_ptr<IPluginInstance>> plugins_;  // load order, under lock_
    std::vector<std::filesystem::path> folders_;
    ModuleOpener open_;
};

}  // namespace kestrava::plugin
