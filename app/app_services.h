#pragma once
// The neighbours the start-up, the main loop and the shut-down call at their fixed places. A
// service that is not set is skipped: analytics and the update check stay off unless their
// server addresses are configured.
#include <functional>
#include <memory>
#include <string>

namespace bcast {
class IStreamer;
struct StreamerSetup;
}

namespace kestrava {

struct AppServices {
    std::function<void()> showSplash;
    std::function<void()> destroySplash;
    std::function<void()> loadPlugins;
    std::function<void()> releasePlugins;
    std::function<bool()> isShiftHeld;
    std::function<bool()> isControlHeld;  // unset: never held
    std::function<void()> setupWorkspace;
    std::function<void()> updateChatClient;
    // Once the program has started, before the main loop: what a start-up switch asks for.
    std::function<void()> afterStart;
    std::function<void()> initChatNotifier;
    // The screen's scale in percent (100 at 96 DPI); unset: the primary screen's.
    std::function<int()> dpiScale;
    std::function<void()> checkForUpdate;
    // (category, action, label; empty label = none)
    std::function<void(const std::string&, const std::string&, const std::string&)> sendAnalytics;
    std::function<void()> sendQueuedAnalytics;
    std::function<void()> stopAnalytics;  // waits for the sender's threads (bounded)
    std::function<void()> updateRecentThumbnails;
    // Makes the broadcaster; unset: the FFmpeg streamer.
    std::function<std::shared_ptr<bcast::IStreamer>(const bcast::StreamerSetup&)> createStreamer;
};

}  // namespace kestrava
