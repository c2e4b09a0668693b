/*
 * Sends usage events without blocking the caller on the network. SendEvent copies the fixed
 * identity, fills in the event and starts one thread per POST, kept in a list under the lock.
 * Ended threads are dropped at the next SendEvent, the rest when the sender is destroyed.
 */
#include "app/services/analytics.h"

#include <utility>

#include "app/app.h"
#include "base/logfile.h"

namespace kestrava {

CAnalytics::CAnalytics(std::string collector, AnalyticsEvent identity, platform::net::HttpOptions http)
    : url_(std::move(collector) + "/collect"), identity_(std::move(identity)), http_(std::move(http)) {}

CAnalytics::~CAnalytics() {
    std::lock_guard<std::mutex> guard(lock_);
    for (Post& post : posts_) {
        // The waits run one after another, so several hanging requests add up: two can take 6
        // seconds.
        if (post.thread.Join(kStopWaitMs)) continue;
        // The thread owns its request and the abort flag: it ends by itself shortly after.
        post.abort->store(true);
        g_logfile.PrintA("Analytics request did not end within %u ms; left to end by itself",
                         static_cast<unsigned>(kStopWaitMs));
    }
    posts_.clear();
}

void CAnalytics::ForgetEnded() {
    // Finished is asked first, so a thread still running is neither joined nor removed.
    posts_.remove_if([](Post& post) { return post.thread.Finished() && post.thread.Join(0); });
}

bool CAnalytics::SendEvent(const std::string& category, const std::string& action, const std::string& label) {
    std::lock_guard<std::mutex> guard(lock_);
    ForgetEnded();
    AnalyticsEvent event = identity_;
    event.category = category;
    event.action = action;
    event.label = label;
    // A list keeps its elements in place, so this reference stays valid while other entries come
    // and go.
    Post& post = posts_.emplace_back();
    platform::net::HttpOptions http = http_;
    // The options hold a bare pointer to the flag; the lambda's copy of the shared pointer keeps
    // the flag alive even after the entry is gone.
    http.abort = post.abort.get();
    const bool started = post.thread.Start(
        "analytics", [url = url_, form = AnalyticsForm(event), http, abort = post.abort](const platform::sys::StopToken&) {
            // Nothing is read back: a failed request is lost.
            platform::net::HttpClient(http).PostForm(url, form);
        });
    if (!started) posts_.pop_back();
    return started;
}

void SendQueuedAnalytics(CApp& app, CAnalytics& analytics) {
    CApp::AnalyticsEvent event;
    // The quit check comes first, so no event is taken from the queue once the program is
    // quitting.
    while (!app.IsQuitting() && app.TakeAnalyticsEvent(event)) {
        if (!event.category.empty() && !event.action.empty()) analytics.SendEvent(event.category, event.action, event.label);
    }
}

}  // namespace kestrava
