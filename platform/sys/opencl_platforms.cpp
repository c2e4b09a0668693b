/*
 * Lists OpenCL platforms without linking against OpenCL: the loader library is opened at run time
 * and its entry points are kept for the whole process. Both queries go through that one lazily
 * filled table and treat a null entry as no OpenCL. They follow the API's two-step habit of asking
 * for the size first and then fetching the data.
 */
#include "platform/sys/opencl_platforms.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::sys {
namespace {

// The two entry points, declared as the OpenCL headers do (those headers are not needed).
using GetPlatformIdsFn = int32_t (*)(uint32_t, OpenClPlatformId*, uint32_t*);
using GetPlatformInfoFn = int32_t (*)(OpenClPlatformId, uint32_t, size_t, void*, size_t*);
constexpr uint32_t kPlatformName = 0x0902;

struct OpenClLoader {
    GetPlatformIdsFn getPlatformIds = nullptr;
    GetPlatformInfoFn getPlatformInfo = nullptr;
};

const OpenClLoader& Loader() {
    static OpenClLoader loader;
    static std::once_flag once;
    // Runs once even with several threads, and a failure is remembered: a loader installed later
    // is not seen until the program restarts.
    std::call_once(once, [] {
        // Never closed: the loader stays for the life of the process.
        void* library = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        auto ids = reinterpret_cast<GetPlatformIdsFn>(dlsym(library, "clGetPlatformIDs"));
        auto info = reinterpret_cast<GetPlatformInfoFn>(dlsym(library, "clGetPlatformInfo"));
        // Both or neither, so testing one pointer is enough for the callers.
        if (ids && info) {
            loader.getPlatformIds = ids;
            loader.getPlatformInfo = info;
        }
    });
    return loader;
}

}  // namespace

int32_t GetOpenClPlatforms(std::vector<OpenClPlatformId>* ids) {
    if (!ids) return kOpenClNoList;
    ids->clear();
    const OpenClLoader& cl = Loader();
    if (!cl.getPlatformIds) return kOpenClPlatformNotFound;
    uint32_t count = 0;
    int32_t result = cl.getPlatformIds(0, nullptr, &count);
    if (result != 0) return result;
    // A loader with no platforms is a success with an empty list.
    if (count == 0) return 0;
    // Fetched into a local vector, so ids stays empty if the second call fails.
    std::vector<OpenClPlatformId> found(count);
    result = cl.getPlatformIds(count, found.data(), nullptr);
    if (result != 0) return result;
    *ids = std::move(found);
    return 0;
}

std::string GetOpenClPlatformName(OpenClPlatformId id) {
    const OpenClLoader& cl = Loader();
    if (!cl.getPlatformInfo) return {};
    size_t size = 0;
    if (cl.getPlatformInfo(id, kPlatformName, 0, nullptr, &size) != 0 || size == 0) return {};
    std::string name(size, '\0');
    if (cl.getPlatformInfo(id, kPlatformName, size, name.data(), nullptr) != 0) return {};
    // The reported size counts the terminator: "ABC" arrives as 4 bytes and is cut to 3.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    return name;
}

}  // namespace platform::sys
