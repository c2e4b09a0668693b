/*
 * Puts the system's dynamic loader behind IPluginModule and turns a plug-in's UTF-16 text into
 * UTF-8 of bounded length. OpenSharedObject hands the dlopen handle to a SharedObject, which
 * answers lookups until close gives the handle back and yields null from then on.
 */
#include "video/sources/plugins/plugin_module.h"

#include <dlfcn.h>

#include <string_view>

#include "base/text.h"

namespace kestrava::plugin {

namespace {

class SharedObject final : public IPluginModule {
public:
    explicit SharedObject(void* handle) : handle_(handle) {}

    void* findExport(const char* name) const override { return handle_ ? dlsym(handle_, name) : nullptr; }

    bool close(std::string& error) override {
        void* handle = handle_;
        // Forgotten before dlclose is tried, so a second close returns true without reaching the
        // loader, even if the first one failed.
        handle_ = nullptr;
        if (!handle || dlclose(handle) == 0) return true;
        const char* reason = dlerror();
        error = reason ? reason : "";
        return false;
    }

private:
    void* handle_;
};

}  // namespace

std::unique_ptr<IPluginModule> OpenSharedObject(const std::string& path, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, and a std::string must not be built from that.
        const char* reason = dlerror();
        error = reason ? reason : "";
        return nullptr;
    }
    return std::make_unique<SharedObject>(handle);
}

// With a high surrogate at index 4095 and its partner at 4096, the cut falls back from 4096 units
// to 4095.
std::string ReadPluginText(const char16_t* text) {
    if (!text) return {};
    size_t length = 0;
    while (length < kMaxPluginText && text[length] != 0) ++length;
    // A high surrogate whose partner lies beyond the cut goes with it.
    if (length == kMaxPluginText && text[length] != 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return WideStringToMultiByte(std::u16string_view(text, length));
}

}  // namespace kestrava::plugin
