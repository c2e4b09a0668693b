/*
 * Shows a picture file, an animated GIF or WebP, or a slideshow on a layer. start prepares the
 * content on the caller's thread, choosing mode_ and size_, then starts a thread that calls pass
 * again and again and waits as many milliseconds as it returns. The thread reaches the source only
 * through link_, which stop cuts. A negative result from pass ends the thread and clears the
 * running bit.
 */
#include "video/sources/image_file_source.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/stop_thread.h"
#include "base/text.h"
#include "platform/gfx/animation.h"
#include "platform/gfx/gif_animation.h"
#include "platform/gfx/webp_decoder.h"
#include "platform/sys/event.h"
#include "platform/x11/keep_awake.h"
#include "video/compositor/layer.h"
#include "video/sources/still_picture.h"

namespace vcapture {

namespace {

// Shared by every image source: one source's success resets it for all.
std::atomic<int> g_failedPasses{0};

// The extension as written, from the last '.' of the file name.
std::string Extension(const std::string& path) {
    // Cutting off the directories first keeps a dot in a folder name from counting: "/a.b/c" has
    // no extension, "/a/b.c.gif" has ".gif".
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The parameter of that name (compared without regard to case), without adding it.
const capture::IParam* FindParam(capture::IParams& params, const char* name) {
    // The first match wins; null tells the caller that the parameter is absent.
    for (int32_t i = 0; i < params.size(); ++i)
        if (text::EqualsIgnoreCase(params.at(i)->getName(), name)) return params.at(i);
    return nullptr;
}

}  // namespace

CImageFileSource::CImageFileSource(CMMFLayer* layer, platform::sys::IClock& clock)
    : layer_(layer), clock_(clock) {
    size_ = {kSlideWidth, kSlideHeight};
}

CImageFileSource::~CImageFileSource() {
    // The thread must be stopped and its link cut before the members it works on are destroyed.
    stop();
    if (layer_) layer_->removeFromCanvas();
}

int CImageFileSource::FailedPasses() { return g_failedPasses.load(); }

void CImageFileSource::start() {
    if (isRunning()) return;
    // A thread that ended itself (a broken animation) is still to be joined.
    stop();
    // Clears what an earlier run left, so that each start plays from the first frame.
    mode_ = Mode::None;
    frameIndex_ = 0;
    frameDelayMs_ = kFirstFrameDelayMs;
    picture_.Release();
    gif_.reset();
    webp_.reset();
    // A list of images takes precedence over the single path.
    if (const capture::IParam* images = FindParam(*getParams(), "images"))
        prepareSlideshow(*images);
    else
        prepareSingleFile(getPath());

    // Made after the preparation, which throws when the file is missing: the source is then left
    // without link, thread or running bit. The bit is set before the thread starts, as Run takes a
    // clear bit for a stop.
    link_ = std::make_shared<SourceLink<CImageFileSource>>(this);
    setBit(kStateRunning, true);
    // The lambda takes the link and the clock but not this, as a thread that overruns the stop may
    // outlive the source. The clock must outlive the thread.
    platform::sys::IClock& clock = clock_;
    if (!thread_.Start("ImageSlideshow", [link = link_, &clock](const platform::sys::StopToken& stop) {
            Run(stop, link, clock);
        }))
        setBit(kStateRunning, false);
}

void CImageFileSource::prepareSingleFile(const std::string& path) {
    // With an error code, is_regular_file does not throw; a path that cannot be examined counts as
    // not found.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        throw CKVExcept("File not found\n\"%s\"", path.c_str());
    const std::string extension = Extension(path);
    if (extension == ".gif") {
        // The frames are decoded as they play; a file that cannot be read is reported by the
        // thread, which then stops the source.
        mode_ = Mode::Gif;
        auto gif = std::make_unique<platform::gfx::GifAnimation>();
        if (!gif->Open(path)) return;
        size_ = {gif->ScreenSize().width, gif->ScreenSize().height};
        gif_ = std::move(gif);
        return;
    }
    if (extension == ".webp") {
        // A WebP that cannot be read is treated as an animation, so that the thread reports it
        // and stops the source, as it does for a broken GIF.
        mode_ = Mode::AnimatedWebp;
        auto webp = std::make_unique<platform::gfx::WebpDecoder>();
        platform::gfx::AnimationFrame first;
        if (!webp->Open(path) || !webp->DecodeFrame(0, first)) return;
        // The first frame is decoded here because it gives the size, and it is sent below without
        // waiting for the thread.
        picture_ = std::move(first.pixels);
        size_ = {picture_.Width(), picture_.Height()};
        if (webp->FrameCount() > 1) {
            // frameIndex_ stays 0, so the thread begins with the first frame again. A file with a
            // single frame needs no decoder any more and becomes a still picture.
            frameDelayMs_ = kWebpFrameMs;
            webp_ = std::move(webp);
        } else {
            mode_ = Mode::Still;
        }
        send(picture_.View());
        return;
    }
    // Other extensions, ".GIF" and ".WEBP" included, are still pictures.
    mode_ = Mode::Still;
    if (!LoadStillPicture(path, picture_)) return;
    size_ = {picture_.Width(), picture_.Height()};
    send(picture_.View());
}

void CImageFileSource::prepareSlideshow(const capture::IParam& images) {
    mode_ = Mode::Slideshow;
    size_ = {kSlideWidth, kSlideHeight};
    slideIndex_ = 0;
    slides_.clear();
    capture::StringList files;
    images.getList(files);
    for (const std::string& file : files) {
        platform::gfx::Surface picture;
        if (!LoadStillPicture(file, picture))
            g_logfile.PrintA("ERROR: slideshow picture cannot be read: \"%s\"", file.c_str());
        // A file that could not be read still gets its slide, so the slides match the list in
        // number and order.
        slides_.push_back(MakeSlide(picture.View(), kSlideWidth, kSlideHeight));
    }
    // slideIndex_ stays at 0, so the thread's first pass sends this slide once more and then moves
    // on.
    if (!slides_.empty()) send(slides_.front().View());
    if (const capture::IParam* interval = FindParam(*getParams(), "interval")) interval->getInt(intervalMs_);
}

void CImageFileSource::stop() {
    // Cleared before the wait, so that a pass about to begin sees it and ends the loop. Also runs
    // when the thread has ended by itself, to join it.
    setBit(kStateRunning, false);
    ::StopThread(thread_, kStopTimeoutMs);
    // If the wait timed out, the thread may still be running; with the link cut it can no longer
    // get at the source.
    if (link_) link_->Cut();
    link_.reset();
}

void CImageFileSource::send(const platform::gfx::ConstImageView& picture) {
    if (!layer_ || picture.Empty()) return;
    // The layer takes tightly packed rows; surfaces pad theirs.
    const size_t row = size_t(picture.width) * 4;
    const uint8_t* pixels = picture.data;
    // A picture 3 pixels wide needs 12 bytes a row; if its rows lie 16 bytes apart, each is copied
    // to a multiple of 12 in packed_, which is kept for the next call.
    if (picture.stride != ptrdiff_t(row)) {
        packed_.resize(row * size_t(picture.height));
        for (int y = 0; y < picture.height; ++y) std::memcpy(packed_.data() + row * size_t(y), picture.Row(y), row);
        pixels = packed_.data();
    }
    layer_->sendFrame(pixels, picture.width, picture.height, kPixelBgra32, nullptr);
}

void CImageFileSource::Run(const platform::sys::StopToken& stop, std::shared_ptr<SourceLink<CImageFileSource>> link,
                           platform::sys::IClock& clock) {
    // Stays true when the source is already gone and the lambda does not run; the loop below then
    // ends at its own With.
    bool opened = true;
    link->With([&](CImageFileSource& source) {
        opened = (source.mode_ != Mode::Gif || source.gif_) && (source.mode_ != Mode::AnimatedWebp || source.webp_);
        if (!opened) {
            g_logfile.PrintA("ERROR when gif load.");
            source.setBit(kStateRunning, false);
        }
    });
    if (!opened) return;

    // Held while the loop runs, and released on every way out of it.
    const platform::x11::KeepAwake keepAwake;
    int32_t waitMs = 0;
    while (!stop.StopRequested() &&
           link->With([&](CImageFileSource& source) { waitMs = source.isRunning() ? source.pass() : -1; }) &&
           waitMs >= 0) {
        // The wait lies outside With, so the source is not in use during it. Milliseconds become
        // nanoseconds: 100 ms are 100000000. A stop cuts the wait short.
        if (clock.WaitUntil(stop.StopEvent(), clock.Ns() + int64_t(waitMs) * 1000000)) break;
    }
    // Needed after a pass that gave up, as nobody called stop; isRunning then tells the truth and
    // a new start is possible.
    link->With([](CImageFileSource& source) { source.setBit(kStateRunning, false); });
}

int32_t CImageFileSource::pass() {
    // Returns before any index moves, so an animation or slideshow goes on where it was once the
    // layer shows again.
    if (!mayDeliver() || !layer_ || !layer_->isVisible()) return kIdleMs;
    switch (mode_) {
    case Mode::Still:
        send(picture_.View());
        return kIdleMs;
    case Mode::Slideshow: {
        if (slides_.empty()) return intervalMs_;
        send(slides_[size_t(slideIndex_)].View());
        // Three slides run 0, 1, 2, 0.
        if (++slideIndex_ >= int32_t(slides_.size())) slideIndex_ = 0;
        return intervalMs_;
    }
    case Mode::Gif:
    case Mode::AnimatedWebp:
        if (showNextFrame()) {
            g_failedPasses.store(0);
        } else if (g_failedPasses.fetch_add(1) + 1 > kMaxFailedPasses) {
            g_logfile.PrintA("ERROR in CImageSource. Source is Stoped.");
            return -1;
        }
        return frameDelayMs_;
    case Mode::None:
        break;
    }
    return kIdleMs;
}

bool CImageFileSource::showNextFrame() {
    if (gif_) {
        const platform::gfx::SizeI screen = gif_->ScreenSize();
        // Resized only when the size differs: a GIF frame may cover just part of the screen and
        // builds on what earlier frames left in the picture.
        if (picture_.Size() != screen) picture_.Resize(screen.width, screen.height);
        std::optional<int> delayMs;
        if (!gif_->Compose(frameIndex_, picture_.View(), delayMs)) return false;
        // A frame that gives no delay keeps the one before it.
        if (delayMs) frameDelayMs_ = *delayMs;
        frameIndex_ = (frameIndex_ + 1) % gif_->FrameCount();
    } else {
        platform::gfx::AnimationFrame frame;
        if (!webp_ || !webp_->DecodeFrame(frameIndex_, frame)) return false;
        // Unlike the GIF branch, which composes in place, each decoded WebP frame replaces the
        // whole picture.
        picture_ = std::move(frame.pixels);
        frameIndex_ = (frameIndex_ + 1) % webp_->FrameCount();
    }
    send(picture_.View());
    return true;
}

ICaptureSource* CreateImageFileSource(CVideoContext&, CMMFLayer& layer) { return new CImageFileSource(&layer); }

}  // namespace vcapture
