#include "platform/audio/audio_backend.h"

#include <mutex>

#include "platform/audio/pulse_backend.h"

namespace platform::audio {

namespace {
std::mutex g_backendLock;
std::shared_ptr<IAudioBackend> g_backend;
}  // namespace

std::shared_ptr<IAudioBackend> Backend() {
    std::lock_guard<std::mutex> lock(g_backendLock);
    if (!g_backend) g_backend = std::make_shared<PulseBackend>();
    return g_backend;
}

void SetBackend(std::shared_ptr<IAudioBackend> backend) {
    std::lock_guard<std::mutex> lock(g_backendLock);
    g_backend = std::move(backend);
}

}  // namespace platform::audio
