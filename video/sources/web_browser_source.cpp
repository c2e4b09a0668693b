#include "video/sources/web_browser_source.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "base/kv_except.h"
#include "base/app_settings.h"
#include "base/logfile.h"
#include "base/page_address.h"
#include "base/stop_thread.h"
#include "platform/gfx/image.h"
#include "platform/ui/message_box.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/sources/avlink/client.h"
#include "video/sources/avlink/link_records.h"
#include "video/sources/avlink/peer_exit.h"

namespace vcapture {

namespace {

std::atomic<int32_t> g_lastWebSourceNumber{0};

constexpr int32_t kImageFormatBgra = 1;

void ReportLoadingPictureError(const char* what) {
    if (what)
        g_logfile.PrintA("Error processing browser frame: %s", what);
    else
        g_logfile.PrintA("Unknown exception while processing web browser frame");
}

}  // namespace

std::filesystem::path CWebBrowserSource::DefaultPeerProgram() { return avlink::i_client::DefaultPeerProgram(); }

CWebBrowserSource::CWebBrowserSource(CMMFLayer& layer, std::filesystem::path peerProgram)
    : IWebBrowserSource(nullptr, kKindWebPage),
      layer_(&layer),
      peerProgram_(std::move(peerProgram)),
      number_(++g_lastWebSourceNumber),
      shared_(std::make_shared<LoadingShared>()) {
    size_ = {1280, 720};
    shared_->layer = layer_;
    link_ = std::make_shared<avlink::i_client>(peerProgram_);
}

CWebBrowserSource::~CWebBrowserSource() {
    shared_->firstFrame.Set();
    stop();
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        thumbnail_.clear();
        shared_->layer = nullptr;
    }
    layer_->removeFromCanvas();
    link_.reset();
}

int32_t CWebBrowserSource::connectionId() const { return link_ ? link_->connectionId() : 0; }

bool CWebBrowserSource::isConnected() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return connected_ != nullptr;
}

void CWebBrowserSource::start() {
    if (isRunning() || getPath()[0] == '\0') return;
    // A run whose renderer went away has left its animation playing and its endpoint spent.
    if (linkThread_.Joinable()) endRun();
    try {
        // An endpoint serves one run of its renderer: a stopped source gets a new one.
        if (!link_) link_ = std::make_shared<avlink::i_client>(peerProgram_);
    } catch (const std::runtime_error& e) {
        g_logfile.PrintA("%s", e.what());
        return;
    }
    IAVSource& link = link_->source();
    // A page picture of an earlier run must not end this run's animation at once.
    shared_->firstFrame.Reset();
    link.setVideoCallback([](const uint8_t* data, int32_t count, void* user) {
        if (user) static_cast<CWebBrowserSource*>(user)->onVideoFrame(data, count);
    }, this);
    link.setAudioCallback([](const uint8_t* data, int32_t count, void* user) {
        if (user) static_cast<CWebBrowserSource*>(user)->onAudioSamples(data, count);
    }, this);

    setBit(kStateRunning, true);
    const bool started =
        StartLoadingAnimation(loading_, "WebLoading", shared_, &ReportLoadingPictureError) &&
        linkThread_.Start("WebLink", [this, client = link_](const platform::sys::StopToken& token) {
            runLink(*client, token);
        });
    if (!started) endRun();
}

void CWebBrowserSource::runLink(avlink::i_client& client, const platform::sys::StopToken& token) {
    IAVSource& link = client.source();
    // Up to about 10 s, less when brovix ends first; a stop ends the wait at once.
    if (!link.open()) {
        if (token.StopRequested()) return;
        rendererGone(client);
        link.close();  // a brovix still waiting to start its end goes now
        return;
    }
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (token.StopRequested()) return;
        connected_ = &link;
        link.setViewport(size_.width, size_.height);
        link.setImageFormat(kImageFormatBgra);
        link.setTarget(getPath());
        link.Update();
        // What setPaused and setActive could not send while brovix was starting.
        if (isPaused() || !isActive()) link.pause();
    }
    while (!token.SleepFor(kPeerLookMs)) {
        if (client.peerEnded()) {
            if (token.StopRequested()) return;
            rendererGone(client);
            link.close();  // its names and what is left of its group
            return;
        }
    }
}

void CWebBrowserSource::rendererGone(avlink::i_client& client) {
    const std::optional<int> exit = client.peerEnded();
    std::string why = exit ? "its page renderer ended (" + avlink::PeerExitMeaning(*exit) + ")"
                           : "its page renderer did not open its end of the link";
    if (exit == avlink::kPeerExitNoRenderer) {
        // The renderer's own settings table names its Chromium.
        const std::filesystem::path table = peerProgram_.parent_path() / "res" / "settings.tsv";
        const AppSettings settings = ReadAppSettings(table);
        const auto program = settings.find("page_renderer");
        why += "; Chromium is run from \"" + (program == settings.end() ? std::string() : program->second) +
               "\" (page_renderer in " + table.string() + ")";
    }
    bool tell = false;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        connected_ = nullptr;
        tell = why != lastFailure_;
        lastFailure_ = why;
    }
    // The next start (the scene shown again, going live) tries again.
    setBit(kStateRunning, false);
    if (tell)
        g_logfile.PrintA("Web page %s: %s; it shows its loading picture", MaskPageAddress(getPath()).c_str(),
                         why.c_str());
}

void CWebBrowserSource::stop() {
    endRun();
}

void CWebBrowserSource::endRun() {
    linkThread_.RequestStop();
    disconnect();
    const bool ran = linkThread_.Joinable();
    ::StopThread(linkThread_, kLinkStopTimeoutMs);
    // A closed endpoint is spent; one that never ran a renderer stays for the next start.
    if (ran) link_.reset();
    setBit(kStateRunning, false);
    ::StopThread(loading_, kLoadingStopTimeoutMs);
}

void CWebBrowserSource::disconnect() {
    if (!link_) return;
    IAVSource& link = link_->source();
    // Clearing waits for a delivery in progress, which may hold the source lock: not under it.
    link.setVideoCallback(nullptr, nullptr);
    link.setAudioCallback(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        connected_ = nullptr;
    }
    // Not under the source lock: brovix is given a moment to end by itself. An open still
    // waiting for brovix ends at once.
    link.close();
}

void CWebBrowserSource::sendPausedState(bool paused) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!connected_) return;
    if (paused)
        connected_->pause();
    else
        connected_->resume();
}

void CWebBrowserSource::setPaused(bool paused) {
    if (paused == isPaused()) return;
    setBit(kStatePaused, paused);
    sendPausedState(paused);
}

void CWebBrowserSource::setActive(bool active) {
    setBit(kStateActive, active);
    // A page whose scene is not shown is not painted.
    sendPausedState(!active);
}

void CWebBrowserSource::getUrl(char* buffer, size_t size) const {
    if (!buffer || size == 0) return;
    const size_t length = std::min(std::strlen(getPath()), size - 1);
    std::memcpy(buffer, getPath(), length);
    buffer[length] = '\0';
}

void CWebBrowserSource::setViewport(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || int64_t(width) * height * 4 > int64_t(avlink::kVideoDataCapacity)) return;
    std::lock_guard<std::mutex> guard(shared_->lock);
    size_ = {width, height};
    if (connected_) connected_->setViewport(width, height);
}

void CWebBrowserSource::setRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    rect_[0] = x;
    rect_[1] = y;
    rect_[2] = width;
    rect_[3] = height;
    if (connected_) connected_->setRect(x, y, width, height);
}

void CWebBrowserSource::getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    x = rect_[0];
    y = rect_[1];
    width = rect_[2];
    height = rect_[3];
}

void CWebBrowserSource::getScrollPosition(int32_t& x, int32_t& y) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    x = y = 0;
    if (connected_) connected_->getScrollPosition(x, y);
}

void CWebBrowserSource::setScrollPosition(int32_t first, int32_t second) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (connected_) connected_->setScrollPosition(first, second);
}

bool CWebBrowserSource::getThumbnail(int32_t width, int32_t height, uint8_t* buffer) {
    if (width < 1 || height < 1 || !platform::gfx::Surface::WithinLimits(width, height) || !buffer) return false;
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!thumbnailTaken_) return false;
    const cv::Mat picture(thumbnailHeight_, thumbnailWidth_, CV_8UC4, thumbnail_.data());
    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    cv::Mat out(height, width, CV_8UC3, buffer);
    cv::cvtColor(scaled, out, cv::COLOR_BGRA2BGR);
    return true;
}

void CWebBrowserSource::onVideoFrame(const uint8_t* data, int32_t count) {
    if (!mayDeliver()) return;
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (int64_t(count) != int64_t(size_.width) * size_.height * 4) {
        g_logfile.PrintA("ERROR: WebBrowser callback is wrong.");
        return;
    }
    // Ends the loading animation (the event is reset at each start).
    shared_->firstFrame.Set();
    // The page showed: a renderer that fails later is told in the log again.
    lastFailure_.clear();
    if (!thumbnailTaken_ && connected_ && connected_->isReady()) takeThumbnail(data, count);
    if (shared_->layer) shared_->layer->sendFrame(data, size_.width, size_.height, kPixelBgra32, nullptr);
}

void CWebBrowserSource::takeThumbnail(const uint8_t* data, int32_t count) {
    thumbnail_.clear();
    if (count == 0) return;
    try {
        thumbnail_.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        thumbnail_ = {};
        g_logfile.PrintA("ERROR when create thumbnail.");
        return;
    }
    g_logfile.PrintA("Memcpy Thumbnail.");
    std::memcpy(thumbnail_.data(), data, size_t(count));
    thumbnailWidth_ = size_.width;
    thumbnailHeight_ = size_.height;
    thumbnailTaken_ = true;
}

void CWebBrowserSource::onAudioSamples(const uint8_t* data, int32_t count) {
    acapture::IAudioMixer* mixer = mixer_.load();
    if (count <= 0 || !mayDeliver() || !mixer) return;
    const AudioLevelInfo tag{kLevelKindWebPage, getName(), nullptr, 0.0f};
    mixer->pushSamples(kFirstAudioTrack + number_, data, size_t(count), &tag, false);
}

ICaptureSource* CreateWebBrowserSource(CVideoContext&, CMMFLayer& layer) {
    try {
        return new CWebBrowserSource(layer);
    } catch (const std::runtime_error& e) {
        platform::ui::GetMessageBox().ShowAsync(platform::ui::kNoWindow, e.what(), "ERROR", platform::ui::MB_OK);
        throw CKVExcept("%s", e.what());
    }
}

}  // namespace vcapture
