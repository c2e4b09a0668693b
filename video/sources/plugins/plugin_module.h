#pragma once
// A plug-in module as the plug-in host sees it: a loaded shared object whose exports are found by
// their literal names, and the texts it hands back. The host opens every module through a
// ModuleOpener, so tests and the fuzz target can stand in for the dynamic loader.
#include <functional>
#include <memory>
#include <string>

namespace kestrava::plugin {

class IPluginModule {
public:
    // Does not unload: close does.
    virtual ~IPluginModule() = default;
    // The export of that exact name; null when the module has none.
    virtual void* findExport(const char* name) const = 0;
    // Gives this reference to the module back; false, with the loader's reason, when it refuses.
    virtual bool close(std::string& error) = 0;
};

// Opens the module at the path; null, with the loader's reason, when it cannot.
using ModuleOpener = std::function<std::unique_ptr<IPluginModule>(const std::string& path, std::string& error)>;

// The dynamic loader: dlopen with RTLD_NOW | RTLD_LOCAL, so a module with unresolved symbols is
// refused at once and one module's symbols never bind another's.
std::unique_ptr<IPluginModule> OpenSharedObject(const std::string& path, std::string& error);

// The most UTF-16 code units read of one text a plug-in returns.
inline constexpr size_t kMaxPluginText = 4096;
// A text a plug-in returned, as UTF-8: read up to its NUL, cut at kMaxPluginText code units (a
// surrogate pair is not split); null or malformed UTF-16 gives an empty text.
std::string ReadPluginText(const char16_t* text);

}  // namespace kestrava::plugin
