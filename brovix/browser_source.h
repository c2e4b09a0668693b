#pragma once
// The one off-screen browser of a brovix process. Every applied "Update" closes the current
// browser and makes a new one with the values kestrava sent; browsers are made, closed and
// scrolled only on the framework's UI thread, through tasks that run in the order posted. The
// pictures of the current browser go to the link's VIDEO section while they have the size of
// the viewport applied last; those of a browser made before it are dropped. The page's sound
// goes through the current browser's client (when it takes sound) to the AUDIO section.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "brovix/command_handler.h"
#include "brovix/page_sound.h"
#include "brovix/picture_writer.h"
#include "brovix/sound_writer.h"
#include "platform/sys/thread.h"
#include "platform/web/framework.h"
#include "video/sources/avlink/server.h"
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

class BrowserSource final : public ScrollReceiver,
                            public SoundListener,
                            public std::enable_shared_from_this<BrowserSource> {
public:
    // Made with std::make_shared (tasks hold it weakly). Both must outlive it; the endpoint's
    // values are its settings, its VIDEO section takes the pictures.
    BrowserSource(platform::web::Framework& framework, avlink::i_server& server);
    ~BrowserSource() override;
    BrowserSource(const BrowserSource&) = delete;
    BrowserSource& operator=(const BrowserSource&) = delete;

    // Takes the settings when given; with `recreate`, closes the current browser and makes a new
    // one (always so while the link carries the page's content).
    void applySettings(bool recreate, const std::optional<BrowserSourceSettings>& settings);
    // Makes the current page anew (a new browser with the settings applied last), for a page whose
    // renderer crashed, hung or ended with its Chromium; nothing before the first browser.
    void remake();
    // The same for a page that failed while shown, said on stderr with its address (keys masked).
    void remakeFailedPage(const std::string& why);
    // A wheel turn on the page: dropped until the current browser's page has loaded.
    void scroll(int32_t dx, int32_t dy);
    // Vertical by `second` first, then horizontal by `first`; a zero sends nothing.
    void OnScrollCommand(int32_t second, int32_t first) override;

    // A painted picture of a browser of this source (BGRA, row stride width x 4); true when it
    // went to the link.
    bool paint(const uint8_t* bgra, int width, int height);
    // The page's sound, handed to the current browser's audio handler (none: dropped).
    void SoundStarted() override;
    void SoundPacket(const int16_t* interleaved, int frames) override;
    void SoundStopped() override;
    SoundWriter& sound() { return sound_; }

    // A frame of the current browser finished loading: the page counts as loaded, and as ready
    // for kestrava from the first load with HTTP status 200 on, for good.
    void loadEnded(int httpStatusCode);

    // The page of the current browser has finished loading; cleared before each re-creation.
    void setLoaded(bool loaded) { loaded_.store(loaded); }
    bool loaded() const { return loaded_.load(); }
    std::shared_ptr<platform::web::Browser> browser() const;
    // The view size the next browser is made with.
    void viewSize(int32_t& width, int32_t& height) const;
    avlink::shr_avsource& link() { return link_; }
    const PictureWriter& pictures() const { return pictures_; }

    void requestStop() { stop_.store(true); }
    bool stopRequested() const { return stop_.load(); }
    platform::sys::Thread& workerThread() { return worker_; }

private:
    struct Current {
        std::shared_ptr<platform::web::Browser> browser;
        std::shared_ptr<BrowserClient> client;
    };
    // Closes the current browser and makes a new one, through UI tasks.
    void recreateBrowser();
    // UI thread only.
    void createBrowser();
    void closeBrowser(const Current& current);
    // Runs `task` on the UI thread with the browser current now; nothing when there is none.
    void PostBrowserTask(std::function<void(BrowserSource&, const Current&)> task);
    void PostUiTask(std::function<void(BrowserSource&)> task);
    void WithAudioHandler(const std::function<void(platform::web::AudioHandler&, platform::web::Browser&)>& call);

    platform::web::Framework& framework_;
    avlink::shr_avsource& link_;
    PictureWriter pictures_;
    SoundWriter sound_;
    // Guards what follows; held while a picture is written, so that no record of a viewport
    // replaced meanwhile goes out.
    mutable std::mutex lock_;
    Current current_;
    BrowserSourceSettings settings_;

    std::atomic<bool> loaded_{false};
    std::atomic<bool> stop_{false};
    platform::sys::Thread worker_;
};

}  // namespace brovix
