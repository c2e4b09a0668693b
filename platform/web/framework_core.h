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
#include "platform/web/frame_decoder.h"
#include "platform/web/frame_pacer.h"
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
    Json screencast;  // the parameters that start its screencast; null without a render handler

    std::atomic<bool> muted{false};

    // UI thread only.
    FramePacer pacer{0};
    LoadTracker loads;
    bool closed = false;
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
    void HandleFrame(const std::shared_ptr<Browser>& browser, ScreencastFrameEvent frame);
    void Paint(const std::shared_ptr<Browser>& browser);
    void Acknowledge(const BrowserState& state, const ScreencastFrameEvent& frame);
    void Closed(const std::shared_ptr<Browser>& browser);
    void CloseAll();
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
