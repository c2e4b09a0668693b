#pragma once
// The web-page source (kind 8): shows a live page on its layer and feeds the page's sound into
// its scene's mixer. It renders nothing itself: each start builds (or takes) one client endpoint
// of the shared-memory link, whose open starts a page renderer (brovix) for this source, and
// the renderer writes every painted picture and sound packet into the link. Until the page's
// first picture arrives, a loading thread plays the data folder's "loading.gif" on the layer.
//
// start never waits for the renderer (it may run under the canvas lock): it starts brovix and the
// loading animation, and a link thread waits for brovix's end of the link, sends it the page and
// then watches the brovix process. A brovix that ends (a Chromium that cannot start, a crash)
// is noticed by its process within kPeerLookMs: the layer keeps the loading picture, the log
// says why (once per reason and source) and the source counts as stopped, so that the next
// start tries again. Every wait of the link thread ends when the link is closed, which stop
// does before it joins the thread.
//
// Threads: the caller's (UI or core) for start, stop, the setters and the thumbnail; the link
// thread; the link's video and audio readers deliver pictures and sound; the loading thread
// while it plays. The source lock orders the connected link, the thumbnail and every hand-over
// to the layer.
// Pictures are handed over only by reading them: the layer copies them out of the link's
// section, so the renderer's memory is never written here.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_mixer.h"
#include "platform/sys/thread.h"
#include "video/compositor/capture_source.h"
#include "video/sources/loading_animation.h"

namespace avlink {
class i_client;
}

namespace vcapture {

class IAVSource;

class IWebBrowserSource : public ICaptureSource {
public:
    using ICaptureSource::ICaptureSource;
    // The URL (the source's path) into buffer, at most size - 1 bytes and a terminating zero.
    virtual void getUrl(char* buffer, size_t size) const = 0;
    // The size of the page's pictures from now on; sent to a running renderer. Sides below 1 and
    // pictures larger than the link's video section are refused and leave the old size.
    virtual void setViewport(int32_t width, int32_t height) = 0;
    virtual void setRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const = 0;
    // 0, 0 while no renderer runs.
    virtual void getScrollPosition(int32_t& x, int32_t& y) = 0;
    // The renderer applies first as the vertical and second as the horizontal wheel step.
    virtual void setScrollPosition(int32_t first, int32_t second) = 0;
    // width x height packed 24-bit BGR scaled (bilinear) from the page's first ready picture into
    // buffer (width x height x 3 bytes); false while there is none, and for sizes no picture can
    // have (a side below 1 or beyond platform::gfx::Surface's limits).
    virtual bool getThumbnail(int32_t width, int32_t height, uint8_t* buffer) = 0;
    // The scene's mixer (not owned); the page's sound goes there under 4096 + webSourceNumber().
    virtual void setMixer(acapture::IAudioMixer* mixer) = 0;
    virtual acapture::IAudioMixer* getMixer() const = 0;
};

class CWebBrowserSource final : public IWebBrowserSource {
public:
    static constexpr int32_t kFirstAudioTrack = 4096;
    static constexpr int32_t kLevelKindWebPage = 5;
    static constexpr uint32_t kLoadingStopTimeoutMs = 2000;
    static constexpr uint32_t kLinkStopTimeoutMs = 2000;
    static constexpr uint32_t kPeerLookMs = 100;

    // Builds the first link endpoint; throws std::runtime_error with the link's text (for example
    // "Error create file mapping") when it cannot be made. peerProgram: the renderer each start
    // runs.
    explicit CWebBrowserSource(CMMFLayer& layer,
                               std::filesystem::path peerProgram = DefaultPeerProgram());
    ~CWebBrowserSource() override;

    static std::filesystem::path DefaultPeerProgram();

    // Starts a renderer on the URL without waiting for it; nothing when running already or the
    // URL is empty. A renderer that fails to start or ends leaves the source stopped (it can be
    // started again).
    void start() override;
    // Ends the deliveries, the renderer (asked to close, killed after avlink::i_client's bound)
    // and the loading animation.
    void stop() override;
    void setPaused(bool paused) override;
    void setActive(bool active) override;
    CMMFLayer* getLayer() override { return layer_; }

    void getUrl(char* buffer, size_t size) const override;
    void setViewport(int32_t width, int32_t height) override;
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override;
    void getScrollPosition(int32_t& x, int32_t& y) override;
    void setScrollPosition(int32_t first, int32_t second) override;
    bool getThumbnail(int32_t width, int32_t height, uint8_t* buffer) override;
    void setMixer(acapture::IAudioMixer* mixer) override { mixer_.store(mixer); }
    acapture::IAudioMixer* getMixer() const override { return mixer_.load(); }

    // Process-wide number of this web-page source, the first being 1.
    int32_t webSourceNumber() const { return number_; }
    // Connection id of the link endpoint the next (or running) renderer uses; 0 between a stop
    // and the next start.
    int32_t connectionId() const;
    // Whether the loading animation plays (from start until the page's first picture or stop).
    bool isLoading() const { return loading_.Joinable() && !loading_.Finished(); }
    // Whether the page renderer's end of the link is open and has been sent the page.
    bool isConnected() const;

private:
    void onVideoFrame(const uint8_t* data, int32_t count);
    void onAudioSamples(const uint8_t* data, int32_t count);
    // Under the source lock.
    void takeThumbnail(const uint8_t* data, int32_t count);
    // The link thread: opens the link, sends the page, watches the renderer's process.
    void runLink(avlink::i_client& client, const platform::sys::StopToken& token);
    // The renderer went away before or while it showed the page.
    void rendererGone(avlink::i_client& client);
    // Ends what a run started: the link thread, the renderer and the loading animation; the
    // endpoint of a run is spent.
    void endRun();
    // Ends the deliveries, forgets the connected link and closes it.
    void disconnect();
    // Sends pause or resume while connected.
    void sendPausedState(bool paused);

    CMMFLayer* const layer_;
    const std::filesystem::path peerProgram_;
    const int32_t number_;
    const std::shared_ptr<LoadingShared> shared_;
    std::shared_ptr<avlink::i_client> link_;  // null after a stop until the next start; shared with the link thread
    IAVSource* connected_ = nullptr;           // under the source lock: the link while running
    int32_t rect_[4] = {0, 0, 1280, 720};
    std::atomic<acapture::IAudioMixer*> mixer_{nullptr};
    std::vector<uint8_t> thumbnail_;  // under the source lock: BGRA
    int32_t thumbnailWidth_ = 0, thumbnailHeight_ = 0;
    bool thumbnailTaken_ = false;
    std::string lastFailure_;  // under the source lock: what the log said last about a renderer gone
    platform::sys::Thread loading_;
    platform::sys::Thread linkThread_;
};

class CVideoContext;
// The factory's creator of kind 8. A link that cannot be made is shown in a box ("ERROR") and
// thrown as CKVExcept with its text; no source is made then.
ICaptureSource* CreateWebBrowserSource(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
