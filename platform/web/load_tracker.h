#pragma once
// When a page's frames finish loading, and with which HTTP status, from Chromium's events: a
// frame's load starts ("Page.frameStartedLoading"), its document's answer brings the status
// ("Network.responseReceived", type Document) and its load stops ("Page.frameStoppedLoading").
// A stop whose start was not seen is not a load end: the first blank document of a new page
// stops loading before anyone listens, and its stray stop must not count. Used on one thread.
#include <map>
#include <optional>
#include <string>

namespace platform::web {

class LoadTracker {
public:
    void Started(const std::string& frameId);
    void DocumentStatus(const std::string& frameId, int status);
    // The load end's status (0 when the document brought none), or nothing when this frame
    // had no load under way.
    std::optional<int> Stopped(const std::string& frameId);

private:
    std::map<std::string, int> loading_;  // frame id -> status so far (0 = none yet)
};

}  // namespace platform::web
