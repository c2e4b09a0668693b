/*
 * Loads shared libraries by name, first through the system's search and then from the libs folder,
 * and logs a failure of both.
 */
#include "app/libs_loader.h"

#include <dlfcn.h>

#include "base/app_folders.h"
#include "base/logfile.h"

namespace {

// The code the original loader reported for a library it could not find.
constexpr unsigned kModuleNotFound = 0x7E;

}  // namespace

void SetupDllSearchPath() {
    if (GetLibsFolder().empty()) g_logfile.PrintW("DLL search path was not updated");
}

void* LoadLibraryFromLibs(const std::string& name) {
    if (void* module = dlopen(name.c_str(), RTLD_NOW)) return module;
    // No separator is added here, so the folder string has to end with its own slash.
    const std::string retry = GetLibsFolder() + name;
    if (void* module = dlopen(retry.c_str(), RTLD_NOW)) return module;
    const char* error = dlerror();
    g_logfile.PrintW("ERROR [0x%08X]: Failed to load library \"%s\": %s", kModuleNotFound, name.c_str(),
                     error ? error : "");
    return nullptr;
}
