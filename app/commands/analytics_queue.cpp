// The usage events other threads hand to the main loop's sender, oldest first.
#include "app/app.h"

namespace kestrava {

void CApp::QueueAnalyticsEvent(const std::string& category, const std::string& action, const char* label) {
    CAutoLock lock(analyticsLock_);
    analyticsQueue_.push_back({category, action, label ? label : ""});
}

bool CApp::TakeAnalyticsEvent(AnalyticsEvent& event) {
    CAutoLock lock(analyticsLock_);
    if (analyticsQueue_.empty()) return false;
    event = std::move(analyticsQueue_.front());
    analyticsQueue_.pop_front();
    return true;
}

}  // namespace kestrava
