/*
 * Loads a shared library for the object's lifetime and looks up its factory function; handle and
 * function end up both set or both null.
 */
#include "video/sources/ip_camera_module.h"

#include <dlfcn.h>

#include "base/app_folders.h"

namespace vcapture {

namespace {

constexpr const char* kModuleFile = "libtrelcam.so";

}  // namespace

IpCameraModule::IpCameraModule(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // RTLD_NOW makes a library with unresolved functions fail here, so the next path gets its
        // turn.
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) break;
    }
    if (!handle_) return;
    create_ = reinterpret_cast<Create>(::dlsym(handle_, "getAVSource"));
    if (!create_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

IpCameraModule::~IpCameraModule() {
    if (handle_) ::dlclose(handle_);
}

std::vector<std::string> IpCameraModule::DefaultPaths() { return {GetLibsFolder() + kModuleFile, kModuleFile}; }

}  // namespace vcapture
