#pragma once
// The body of one usage event as the collector's measurement protocol (version 1) takes it:
// fields "v", "t", "tid", "cid", "an", "av", "ec", "ea" and, only with a label, "el", every value
// form-encoded.
//
//   AnalyticsForm({.trackingId = "UA-1-2", ..., .category = "session", .action = "ping"})
//   // "v=1&t=event&tid=UA-1-2&cid=...&an=Kestrava&av=1.2.3&ec=session&ea=ping"
#include <string>

namespace kestrava {

struct AnalyticsEvent {
    std::string trackingId;
    std::string clientId;
    std::string appName;
    std::string appVersion;
    std::string category;
    std::string action;
    std::string label;  // empty = none
};

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space becomes "+",
// every other byte "%XX" (upper-case hex), so that "&", "=" or "?" in a value stay in it.
std::string FormEncode(const std::string& value);

std::string AnalyticsForm(const AnalyticsEvent& event);

}  // namespace kestrava
