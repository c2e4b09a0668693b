/*
 * Holds one status per loading frame, so a stop can hand it out once and a stray stop gives
 * nothing.
 */
#include "platform/web/load_tracker.h"

namespace platform::web {

// A restart before the stop drops the earlier document's status.
void LoadTracker::Started(const std::string& frameId) { loading_[frameId] = 0; }

void LoadTracker::DocumentStatus(const std::string& frameId, int status) {
    const auto found = loading_.find(frameId);
    if (found != loading_.end()) found->second = status;
}

std::optional<int> LoadTracker::Stopped(const std::string& frameId) {
    const auto found = loading_.find(frameId);
    if (found == loading_.end()) return std::nullopt;
    const int status = found->second;
    loading_.erase(found);
    return status;
}

}  // namespace platform::web
