#pragma once
// The inside of a framework start (framework.h): Chromium, its DevTools connection, the UI
// thread and the open browsers, and how Chromium's events become handler calls. Shared by the
// framework and its browsers; browsers hold it weakly, so a browser outliving its framework
// does nothing.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web/browser.h"
#include "platform/web/chromium_process.h"
#include "platform/web/client.h"
#include "platform/web/devtools_connection.h"
#include "platform/web/devtools_events.h"
#include "platform/web/frame_decoder.h"
#include "platform/web/frame_clock.h"
#include "platform/web/framework.h"
#include "platform/web/load_tracker.h"
#include "platform/web/task_runner.h"

namespace platform::web {

struct BrowserState {
    // Fixed when the browser is made.
    int identifier = 0;
    std::string targetId;
    std::string sessionId;
    std::shared_ptr<Client> client;
    int width = 0;
    int height = 0;
    std::weak_ptr<FrameworkCore> core;
    bool rendered = false;  // it has a render handler: its frames are asked for and painted

    std::atomic<bool> muted{false};
    std::atomic<bool> hidden{false};

    // UI thread only.
    FrameClock clock{0};
    std::string lastPicture;  // the last picture's JPEG (base64), to tell a still page
    LoadTracker loads;
    bool closed = false;
    int64_t lastSignNs = 0;  // the last picture or probe answer: its renderer was alive then
    bool probing = false;    // a probe waits for its answer
    bool stuck = false;      // told unresponsive since the last sign
};

struct FrameworkCore : std::enable_shared_from_this<FrameworkCore> {
    explicit FrameworkCore(FrameworkSettings settings) : settings(std::move(settings)) {}

    // Chromium, the connection and the UI thread; false with `why` set.
    bool Start(std::string& why);
    void Shutdown();

    std::shared_ptr<Browser> CreateBrowser(const WindowInfo& window, std::shared_ptr<Client> client,
                                           const std::string& url, const BrowserSettings& browserSettings);
    // A command for the page of `state`, its answer not awaited; false when it could not go.
    bool SendToPage(const BrowserState& state, std::string_view method, const Json& params,
                    DevToolsConnection::ReplyHandler done = {});
    void CloseTarget(const std::shared_ptr<Browser>& browser);
    std::string Error() const;

    // Reader thread: events go to the UI thread in the order they came.
    void OnEvent(DevToolsMessage&& message);
    // Any thread: Chromium died or the pipe broke.
    void OnBroken(const std::string& why);

    // UI thread.
    void HandleEvent(const DevToolsMessage& message);
    // The page's frame clock: asks for a frame (and its picture) as the clock says, until closed.
    void Tick(const std::shared_ptr<Browser>& browser);
    void BeginFrame(const std::shared_ptr<Browser>& browser, bool picture);
    void FrameAnswered(const std::shared_ptr<Browser>& browser, const DevToolsReply& reply);
    void Paint(const std::shared_ptr<Browser>& browser, std::string_view picture);
    void Closed(const std::shared_ptr<Browser>& browser);
    void CloseAll();
    // Every second: probes pages in view that gave no picture lately, and tells of those that
    // gave no sign of life for RequestHandler::kUnresponsiveMs.
    void Watch();
    void Probe(const std::shared_ptr<Browser>& browser);
    void Crashed(const std::shared_ptr<Browser>& browser);
    std::shared_ptr<Browser> Find(const std::string& sessionId);

    const FrameworkSettings settings;
    ChromiumProcess chromium;
    std::unique_ptr<DevToolsConnection> connection;  // set before the UI thread starts
    TaskRunner ui;
    FrameDecoder decoder;         // UI thread only
    std::vector<uint8_t> pixels;  // UI thread only

    mutable std::mutex lock;  // guards what follows
    std::map<std::string, std::shared_ptr<Browser>> browsers;  // by session id
    int nextIdentifier = 1;
    bool started = false;       // Start succeeded: a break now ends the framework
    bool ended = false;         // by itself (Chromium died, the pipe broke)
    bool shuttingDown = false;
    std::string error;
};

}  // namespace platform::web
