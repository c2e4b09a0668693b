/*
 * Owns the current browser together with its client and replaces both as a pair. Callers on other
 * threads copy the pair or the settings under the lock, release it, and then post tasks or call
 * handlers with the copy. Replacing means clearing the loaded flag, posting the close of the old
 * browser and then posting the creation of the next, which reads the settings when it runs.
 * Painted pictures take a direct path to the picture writer, while sound goes out to the client's
 * audio handler and comes back through it to the sound writer.
 */
#include "brovix/browser_source.h"

#include <cstdio>

#include "base/page_address.h"
#include "brovix/browser_client.h"

namespace brovix {

BrowserSourceSettings SettingsFromLink(avlink::shr_avsource& link) {
    BrowserSourceSettings settings;
    settings.target = link.getTarget();
    settings.css = link.getSelector();
    link.getViewport(settings.width, settings.height);
    settings.soundToLink = link.contentFlag();
    return settings;
}

BrowserSource::BrowserSource(platform::web::Framework& framework, avlink::i_server& server)
    : framework_(framework), link_(server.source()), pictures_(server), sound_(server) {}

BrowserSource::~BrowserSource() {
    requestStop();
    Current current;
    {
        std::lock_guard<std::mutex> guard(lock_);
        current = std::move(current_);
    }
    // No weak pointer to this object can be locked any more during destruction, so the task holds
    // the browser and client themselves instead of going through PostUiTask.
    if (current.browser)
        framework_.PostTask([current] {
            current.client->Detach();
            current.browser->GetHost().CloseBrowser(true);
        });
}

void BrowserSource::applySettings(bool recreate, const std::optional<BrowserSourceSettings>& settings) {
    if (settings) {
        std::lock_guard<std::mutex> guard(lock_);
        settings_ = *settings;
    }
    // The new settings are stored before this, so the creation task finds them. When no page has
    // loaded and the content flag is off, they are stored without a new browser.
    if (recreate && (loaded() || link_.contentFlag())) recreateBrowser();
    pictures_.ResetConverter();
}

void BrowserSource::remake() {
    if (!browser()) return;
    recreateBrowser();
    pictures_.ResetConverter();
}

void BrowserSource::remakeFailedPage(const std::string& why) {
    std::string target;
    {
        // The address is copied in a scope of its own because remake() takes the same lock through
        // browser(), and the mutex is not recursive.
        std::lock_guard<std::mutex> guard(lock_);
        target = settings_.target;
    }
    std::fprintf(stderr, "brovix: the page %s failed (%s); making it anew\n", MaskPageAddress(target).c_str(),
                 why.c_str());
    std::fflush(stderr);
    remake();
}

void BrowserSource::recreateBrowser() {
    // Cleared first, so that scroll commands arriving between here and the new page's load are
    // dropped.
    setLoaded(false);
    // With no browser yet, this posts nothing and only the creation below runs.
    PostBrowserTask([](BrowserSource& source, const Current& current) { source.closeBrowser(current); });
    PostUiTask([](BrowserSource& source) { source.createBrowser(); });
}

bool BrowserSource::paint(const uint8_t* bgra, int width, int height) {
    std::lock_guard<std::mutex> guard(lock_);
    // A browser made before the last "Update" may still paint at its old size until its close
    // task runs; kestrava expects the new one.
    if (width != settings_.width || height != settings_.height) return false;
    return pictures_.Write(bgra, width, height);
}

void BrowserSource::loadEnded(int httpStatusCode) {
    setLoaded(true);
    // A page answering 404 counts as loaded and can be scrolled, but does not set the ready flag.
    // Nothing here takes that flag back.
    if (httpStatusCode == 200) link_.setReadyFlag(true);
}

void BrowserSource::WithAudioHandler(
    const std::function<void(platform::web::AudioHandler&, platform::web::Browser&)>& call) {
    Current current;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The copied pointers keep the browser and client alive during the call, which runs
        // without the lock.
        current = current_;
    }
    // The client gives no handler when it was made without sound for the link, and the call is
    // then dropped.
    platform::web::AudioHandler* handler = current.client ? current.client->GetAudioHandler() : nullptr;
    if (handler && current.browser) call(*handler, *current.browser);
}

void BrowserSource::SoundStarted() {
    WithAudioHandler([](platform::web::AudioHandler& handler, platform::web::Browser& browser) {
        handler.OnAudioStreamStarted(browser, platform::audio::kChannels, platform::audio::kSampleRate,
                                     kSoundPacketFrames);
    });
}

void BrowserSource::SoundPacket(const int16_t* interleaved, int frames) {
    WithAudioHandler([&](platform::web::AudioHandler& handler, platform::web::Browser& browser) {
        handler.OnAudioStreamPacket(browser, interleaved, frames);
    });
}

void BrowserSource::SoundStopped() {
    WithAudioHandler([](platform::web::AudioHandler& handler, platform::web::Browser& browser) {
        handler.OnAudioStreamStopped(browser);
    });
}

void BrowserSource::createBrowser() {
    BrowserSourceSettings settings;
    {
        std::lock_guard<std::mutex> guard(lock_);
        settings = settings_;
    }
    Current made;
    // The client gets a weak pointer, since the source owns the client and a strong one back would
    // keep both alive forever.
    made.client = std::make_shared<BrowserClient>(settings.soundToLink, weak_from_this());
    // The lock is not held while the browser is made, because a view size request from it would
    // need the same lock.
    made.browser = framework_.CreateBrowserSync({settings.width, settings.height}, made.client, settings.target,
                                                {settings.frameRate});
    // The page's sound goes to the link, never to a device.
    if (made.browser && settings.soundToLink) made.browser->GetHost().SetAudioMuted(true);
    std::lock_guard<std::mutex> guard(lock_);
    // A failed creation stores an empty pair, so a browser never stands here without its client.
    // closeBrowser relies on that when it uses the client unchecked.
    current_ = made.browser ? std::move(made) : Current{};
}

void BrowserSource::closeBrowser(const Current& current) {
    // From here on that browser's pictures and page messages reach no source.
    current.client->Detach();
    current.browser->GetHost().WasHidden(true);
    current.browser->GetHost().CloseBrowser(true);
}

void BrowserSource::scroll(int32_t dx, int32_t dy) {
    if (!loaded()) return;
    PostBrowserTask([dx, dy](BrowserSource&, const Current& current) {
        current.browser->GetHost().SendMouseWheelEvent(0, 0, dx, dy);
    });
}

// A payload of 5 then -120 arrives here as second = -120 and first = 5, giving scroll(0, -120) and
// then scroll(5, 0).
void BrowserSource::OnScrollCommand(int32_t second, int32_t first) {
    if (second != 0) scroll(0, second);
    if (first != 0) scroll(first, 0);
}

std::shared_ptr<platform::web::Browser> BrowserSource::browser() const {
    std::lock_guard<std::mutex> guard(lock_);
    return current_.browser;
}

void BrowserSource::viewSize(int32_t& width, int32_t& height) const {
    std::lock_guard<std::mutex> guard(lock_);
    width = settings_.width;
    height = settings_.height;
}

// The browser is chosen when the task is posted, not when it runs, so a close task still reaches
// the old browser whatever becomes current later.
void BrowserSource::PostBrowserTask(std::function<void(BrowserSource&, const Current&)> task) {
    Current current;
    {
        std::lock_guard<std::mutex> guard(lock_);
        current = current_;
    }
    if (!current.browser) return;
    PostUiTask([task = std::move(task), current](BrowserSource& source) { task(source, current); });
}

void BrowserSource::PostUiTask(std::function<void(BrowserSource&)> task) {
    // A task the framework refuses (it has ended) is dropped; nothing retries it.
    framework_.PostTask([weak = weak_from_this(), task = std::move(task)] {
        if (const std::shared_ptr<BrowserSource> source = weak.lock()) task(*source);
    });
}

}  // namespace brovix
