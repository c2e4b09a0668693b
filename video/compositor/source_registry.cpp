/*
 * Keeps one creator slot per source kind and a single webcam refresher in a process-wide registry
 * behind one mutex. Registering swaps the entry and returns the previous one, so a caller can put
 * it back later; finding returns the current entry, or null.
 */
#include "video/compositor/source_registry.h"

#include <array>
#include <mutex>

namespace vcapture {

namespace {

// Kind codes start at 1, so the array has 11 slots and slot 0 stays null.
constexpr int32_t kKinds = kKindNotifier + 1;

struct Registry {
    std::mutex lock;
    std::array<SourceCreator, kKinds> creators{};
    WebcamRefresher webcams = nullptr;
};

Registry& TheRegistry() {
    // Built on the first call, so registration also works from static initializers in other source
    // files.
    static Registry registry;
    return registry;
}

bool KnownKind(int32_t kind) { return kind >= kKindWebcam && kind <= kKindNotifier; }

}  // namespace

SourceCreator RegisterSourceCreator(int32_t kind, SourceCreator creator) {
    if (!KnownKind(kind)) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    SourceCreator old = registry.creators[size_t(kind)];
    registry.creators[size_t(kind)] = creator;
    return old;
}

SourceCreator FindSourceCreator(int32_t kind) {
    if (!KnownKind(kind)) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    return registry.creators[size_t(kind)];
}

WebcamRefresher RegisterWebcamRefresher(WebcamRefresher refresher) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    WebcamRefresher old = registry.webcams;
    registry.webcams = refresher;
    return old;
}

WebcamRefresher FindWebcamRefresher() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    return registry.webcams;
}

}  // namespace vcapture
