#pragma once
// The usage-analytics sender: each event is one form POST to the collector's "/collect" on a
// short-lived thread of its own, so that no caller waits for the network. Nothing is read back
// and a failed request is simply lost. Built before the main loop, discarded when the run ends.
//
//   CAnalytics analytics("http://collector.example", {.trackingId = "UA-1-2", .clientId = GetClientId(),
//                                                     .appName = "Kestrava", .appVersion = "1.2.3"});
//   analytics.SendEvent("session", "start", "1.2.3");
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "app/services/analytics_form.h"
#include "platform/net/http_client.h"
#include "platform/sys/thread.h"

namespace kestrava {

class CApp;

class CAnalytics {
public:
    // `identity`: the fixed fields (tracking id, client id, application name and version); its
    // category, action and label are not used.
    CAnalytics(std::string collector, AnalyticsEvent identity, platform::net::HttpOptions http = {});
    // Waits up to kStopWaitMs for each running POST thread; one still running after that is
    // logged, told to abort its request and left to end by itself.
    ~CAnalytics();
    CAnalytics(const CAnalytics&) = delete;
    CAnalytics& operator=(const CAnalytics&) = delete;

    // Main-loop thread. False only when the thread could not be started.
    bool SendEvent(const std::string& category, const std::string& action, const std::string& label);

    static constexpr uint32_t kStopWaitMs = 3000;

private:
    struct Post {
        platform::sys::Thread thread;
        std::shared_ptr<std::atomic<bool>> abort = std::make_shared<std::atomic<bool>>(false);
    };
    // Drops the threads that have ended. Lock held.
    void ForgetEnded();

    const std::string url_;
    const AnalyticsEvent identity_;
    const platform::net::HttpOptions http_;
    std::mutex lock_;          // posts_
    std::list<Post> posts_;    // started and not yet seen to end
};

// Main-loop thread: sends every queued usage event of `app` (one thread each) unless the program
// is quitting; an event without category or action is dropped.
void SendQueuedAnalytics(CApp& app, CAnalytics& analytics);

}  // namespace kestrava
