#pragma once
// The one off-screen browser of a brovix process. Every applied "Update" closes the current
// browser and makes a new one with the values kestrava sent; browsers are made, closed and
// scrolled only on the framework's UI thread, through tasks that run in the order posted.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "brovix/command_handler.h"
#include "platform/sys/thread.h"
#include "platform/web/framework.h"
#include "video/sources/avlink/shr_avsource.h"

namespace brovix {

class BrowserClient;

struct BrowserSourceSettings {
    std::string target;
    std::string css;  // kept, never applied to a page
    int32_t width = 640;
    int32_t height = 480;
    int32_t frameRate = 30;
    bool soundToLink = true;  // the page's sound goes to the link (muted browser)
};

// The settings the link's endpoint holds now; the sound flag follows its content flag.
BrowserSourceSettings SettingsFromLink(avlink::shr_avsource& link);

class BrowserSource final : public ScrollReceiver, public std::enable_shared_from_this<BrowserSource> {
public:
    // Made with std::make_shared (tasks hold it weakly). Both must outlive it.
    BrowserSource(platform::web::Framework& framework, avlink::shr_avsource& link);
    ~BrowserSource() override;
    BrowserSource(const BrowserSource&) = delete;
    BrowserSource& operator=(const BrowserSource&) = delete;

    // Takes the settings when given; with `recreate`, closes the current browser and makes a new
    // one (always so while the link carries the page's content).
    void applySettings(bool recreate, const std::optional<BrowserSourceSettings>& settings);
    // A wheel turn on the page: dropped until the current browser's page has loaded.
    void scroll(int32_t dx, int32_t dy);
    // Vertical by `second` first, then horizontal by `first`; a zero sends nothing.
    void OnScrollCommand(int32_t second, int32_t first) override;

    // The page of the current browser has finished loading; cleared before each re-creation.
    void setLoaded(bool loaded) { loaded_.store(loaded); }
    bool loaded() const { return loaded_.load(); }
    std::shared_ptr<platform::web::Browser> browser() const;
    // The view size the next browser is made with.
    void viewSize(int32_t& width, int32_t& height) const;
    avlink::shr_avsource& link() { return link_; }

    void requestStop() { stop_.store(true); }
    bool stopRequested() const { return stop_.load(); }
    platform::sys::Thread& workerThread() { return worker_; }

private:
    struct Current {
        std::shared_ptr<platform::web::Browser> browser;
        std::shared_ptr<BrowserClient> client;
    };
    // UI thread only.
    void createBrowser();
    void closeBrowser(const Current& current);
    // Runs `task` on the UI thread with the browser current now; nothing when there is none.
    void PostBrowserTask(std::function<void(BrowserSource&, const Current&)> task);
    void PostUiTask(std::function<void(BrowserSource&)> task);

    platform::web::Framework& framework_;
    avlink::shr_avsource& link_;
    mutable std::mutex lock_;  // guards what follows
    Current current_;
    BrowserSourceSettings settings_;

    std::atomic<bool> loaded_{false};
    std::atomic<bool> stop_{false};
    platform::sys::Thread worker_;
};

}  // namespace brovix
