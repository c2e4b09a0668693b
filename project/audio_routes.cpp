/*
 * Marks the routes as running or stopped and turns the monotonic clock into block time stamps.
 */
#include "project/audio_routes.h"

#include "platform/sys/clock.h"

namespace kestrava {

void AudioRoutes::Start(int64_t startNs) {
    // Stored before the release store below, so a thread that sees IsRunning() true also sees a
    // start time.
    startNs_.store(startNs);
    running_.store(true, std::memory_order_release);
}

void AudioRoutes::Stop() { running_.store(false, std::memory_order_release); }

int64_t AudioRoutes::TimeMs() const { return (platform::sys::MonotonicNs() - startNs_.load()) / 1000000; }

AudioRoutes& GetAudioRoutes() {
    static AudioRoutes routes;
    return routes;
}

}  // namespace kestrava
