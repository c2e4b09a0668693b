#pragma once
// Web pages rendered off-screen by Chromium, behind a small interface in the shape of an
// embedded browser framework: start and shut down, ordered tasks on one "UI" thread, browsers
// made synchronously on that thread, and clients whose handlers receive each browser's pictures,
// load ends, pop-up attempts, closing and console output on that thread.
//
// Each start runs one `chromium-headless-shell` (its own process
// group, a temporary profile, the DevTools pipe and never a port; see chromium_process.h). Each
// browser is a DevTools page target whose frames are drawn only when asked for, one per frame
// interval while it is shown (FrameClock); a frame that follows a change brings its picture
// (JPEG, quality 90), decoded to BGRA at the view's size. A still or hidden page costs next to
// nothing.
//
//   platform::web::Framework framework;
//   if (!framework.Start({.program = "/usr/lib/chromium/chromium-headless-shell"})) Fail(framework.Error());
//   framework.PostTask([&] { browser = framework.CreateBrowserSync({1280, 720}, client, url, {30}); });
//   ...
//   framework.Shutdown();
//
// A page whose renderer crashes is reported to its request handler (OnRenderProcessTerminated)
// at once; a page in view that gives no picture for 2 s is probed (a script evaluation) every
// second, and one that gave neither a picture nor an answer for 10 s is reported as
// unresponsive (OnRenderProcessUnresponsive). What to do about it is the client's choice.
//
// If Chromium dies or its pipe breaks, the framework ends: every open browser gets OnBeforeClose,
// then `onEnded` is called with the reason (both on the UI thread); Error() gives it too.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web/browser.h"
#include "platform/web/client.h"

namespace platform::web {

struct FrameworkSettings {
    std::filesystem::path program;             // chromium-headless-shell, absolute
    std::vector<std::string> switches;         // added to Chromium's command line
    std::vector<std::string> documentScripts;  // run in every new document before its own scripts
    std::function<void(const std::string& why)> onEnded;  // the framework ended by itself
    std::filesystem::path profileParent;       // where profiles live; empty: the runtime folder
};

// The view size of a windowless browser; the render handler's GetViewRect may replace it.
struct WindowInfo {
    int width = 0;
    int height = 0;
};

struct BrowserSettings {
    int windowlessFrameRate = 30;  // paints per second at most, 1 to 60
};

struct FrameworkCore;

class Framework {
public:
    Framework();
    ~Framework();  // Shutdown
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    // Starts Chromium and the UI thread; false with Error() set when Chromium cannot be run or
    // does not answer within its start bound. Once per framework object at a time.
    bool Start(FrameworkSettings settings);
    // Closes every browser (OnBeforeClose), ends Chromium with all its processes, the UI thread
    // (after the tasks already posted) and removes the profile. Never from the UI thread (it
    // then does nothing), and the framework is never destroyed there; nothing when not started.
    void Shutdown();

    // Runs the task on the UI thread after those posted before it. False when not started.
    bool PostTask(std::function<void()> task);
    bool OnUiThread() const;

    // On the UI thread only: makes a browser of the view size showing `url` (its loading goes
    // on after the return). Nothing when called elsewhere, after the framework ended, for an
    // unusable size (1 to 16384 a side) or when Chromium refuses.
    std::shared_ptr<Browser> CreateBrowserSync(const WindowInfo& window, std::shared_ptr<Client> client,
                                               const std::string& url, const BrowserSettings& settings);

    // Why Start failed or why the framework ended; empty otherwise.
    std::string Error() const;

private:
    std::shared_ptr<FrameworkCore> Core() const;

    mutable std::mutex lock_;  // guards what follows
    std::shared_ptr<FrameworkCore> core_;
    std::string startError_;
};

}  // namespace platform::web
