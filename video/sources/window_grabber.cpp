#include "video/sources/window_grabber.h"

#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/x11/change_watch.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/screen_grabber.h"
#include "platform/x11/window_pixmap.h"

namespace vcapture {
namespace {

constexpr uint32_t kFrameWaitMs = 500;
// X reports a window only when it changes, so while frames are skipped and the layer has no
// picture, the capture loop's own polls stand in for frames: a still window shows its new size
// 12 polls (about 0.4 s) after a resize instead of after its 12th change.
constexpr uint32_t kSkipPollMs = 33;
constexpr uint32_t kStopTimeoutMs = 1000;
// Frames of the new size dropped after the one that reports a size change.
constexpr int kFramesSkippedAfterResize = 10;

}  // namespace

struct CWindowGrabber::Run {
    platform::x11::Connection connection;
    std::unique_ptr<platform::x11::WindowPixmap> window;
    std::unique_ptr<platform::x11::ChangeWatch> screen;
    platform::x11::ScreenGrabber grabber{connection};
    // A frame was skipped while the layer had no picture: polls count as frames until one is drawn.
    bool pollForFrames = false;
};

std::atomic<int>& ResizeSkipCountdown() {
    static std::atomic<int> countdown{-1};
    return countdown;
}

bool AcceptFrame(platform::gfx::SizeI content, platform::gfx::SizeI& size, bool& resized) {
    std::atomic<int>& countdown = ResizeSkipCountdown();
    resized = false;
    if (content == size) {
        int left = countdown.load();
        while (left >= 0)
            if (countdown.compare_exchange_weak(left, left - 1)) return false;
    } else {
        size = content;
        countdown.store(kFramesSkippedAfterResize);
        resized = true;
    }
    return countdown.load() < 0;
}

CWindowGrabber::CWindowGrabber(CMMFLayer* layer) : layer_(layer) {}

CWindowGrabber::~CWindowGrabber() = default;

bool CWindowGrabber::InitCapture(uint64_t handle, LayerSize* size, int mode) {
    if (initialised_) Close();
    platform::x11::Connection connection;
    platform::gfx::SizeI itemSize;
    bool item = false;
    if (mode == kModeWindow) {
        // A trial redirection, undone when the probe goes: the item exists and can be followed.
        platform::x11::WindowPixmap probe(connection, handle);
        item = probe.Valid();
        itemSize = probe.Size();
    } else {
        for (const auto& monitor : platform::x11::ListMonitors(connection)) {
            if (monitor.id != handle) continue;
            item = true;
            monitorRect_ = monitor.rect;
            itemSize = {monitor.rect.width, monitor.rect.height};
        }
    }
    if (!item) {
        g_logfile.PrintA("&s ERROR: create winrt grabber.");
        return false;
    }
    if (!Initialize(handle, mode, itemSize)) return false;
    // X keeps a minimised window's normal size, so that is the size reported.
    if (size) *size = getSize();
    return true;
}

bool CWindowGrabber::Initialize(uint64_t handle, int mode, platform::gfx::SizeI size) {
    if (initialised_) return true;
    handle_ = handle;
    mode_ = mode;
    {
        std::lock_guard<std::mutex> guard(lock_);
        size_ = size;
    }
    initialised_ = true;
    return true;
}

bool CWindowGrabber::StartCapture() {
    if (!initialised_) return true;
    auto run = std::make_shared<Run>();
    bool ready = false;
    if (mode_ == kModeWindow) {
        run->window = std::make_unique<platform::x11::WindowPixmap>(run->connection, handle_);
        ready = run->window->Valid();
    } else {
        run->screen = std::make_unique<platform::x11::ChangeWatch>(run->connection);
        ready = run->screen->Valid();
    }
    std::shared_ptr<CWindowGrabber> self = shared_from_this();
    if (ready && thread_.Start("WindowGrabber", [self, run](const platform::sys::StopToken& stop) {
            self->CaptureLoop(stop, *run);
        }))
        return true;
    g_logfile.PrintA("ERROR in %s: %s", "vcapture::CWindowGrabber::StartCapture",
                     ready ? "the capture thread cannot be started" : "the window cannot be redirected");
    return false;
}

void CWindowGrabber::setLayer(CMMFLayer* layer) {
    std::lock_guard<std::mutex> guard(lock_);
    layer_ = layer;
}

void CWindowGrabber::Close() {
    ::StopThread(thread_, kStopTimeoutMs);
    std::lock_guard<std::mutex> guard(lock_);
    // A thread left running after the bound must not reach the layer of a later capture.
    layer_ = nullptr;
    initialised_ = false;
}

LayerSize CWindowGrabber::getSize() const {
    std::lock_guard<std::mutex> guard(lock_);
    return {size_.width, size_.height};
}

std::shared_ptr<SharedPicture> CWindowGrabber::getSharedPicture() const {
    std::lock_guard<std::mutex> guard(lock_);
    return picture_;
}

void CWindowGrabber::CaptureLoop(const platform::sys::StopToken& stop, Run& run) {
    bool first = true;
    bool stopLoop = false;
    while (!stop.StopRequested() && !stopLoop) {
        if (NextFrame(stop, run, first, stopLoop)) OnFrameArrived(run);
        first = false;
    }
}

bool CWindowGrabber::NextFrame(const platform::sys::StopToken& stop, Run& run, bool first, bool& stopLoop) {
    // The first pass shows the item at once, as a capture session's first frame does.
    if (first) return true;
    const bool polling = run.pollForFrames;
    const uint32_t waitMs = polling ? kSkipPollMs : kFrameWaitMs;
    if (run.window) {
        using Change = platform::x11::WindowPixmap::Change;
        const Change change = run.window->Wait(stop.StopEvent(), waitMs);
        // A closed window or a lost server ends the capture; the layer keeps the last picture.
        stopLoop = change == Change::kGone || change == Change::kLost || change == Change::kStopped;
        return change == Change::kFrame || (polling && change == Change::kTimeout);
    }
    using Change = platform::x11::ChangeWatch::Change;
    const Change change = run.screen->Wait(stop.StopEvent(), waitMs, false);
    stopLoop = change == Change::kScreenChanged || change == Change::kLost || change == Change::kStopped;
    return change == Change::kPicture || (polling && change == Change::kTimeout);
}

void CWindowGrabber::OnFrameArrived(Run& run) {
    const platform::gfx::SizeI content =
        run.window ? run.window->Size() : platform::gfx::SizeI{monitorRect_.width, monitorRect_.height};
    {
        std::lock_guard<std::mutex> guard(lock_);
        bool resized = false;
        const bool draw = AcceptFrame(content, size_, resized);
        if (resized) {
            if (layer_) CMMFLayer::deInit(layer_);
            picture_.reset();
        }
        if (!draw) {
            if (!picture_) run.pollForFrames = true;
            return;
        }
    }
    // Read now; should the read fail (the window was hidden meanwhile), its next change brings
    // the picture.
    run.pollForFrames = false;
    const bool read = run.window ? run.window->Read(run.grabber) : run.grabber.Grab(monitorRect_);
    const platform::gfx::ConstImageView pixels = run.grabber.Pixels();
    // A frame that cannot be read, or no longer has the size decided on, is dropped.
    if (!read || pixels.width != content.width || pixels.height != content.height) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (!layer_) return;
    if (picture_) {
        std::lock_guard<std::mutex> pictureLock(picture_->lock);
        platform::x11::CopyOpaque(pixels, picture_->picture.View());
        picture_->opaque = true;
        ++picture_->serial;
        return;
    }
    CMMFLayer::deInit(layer_);
    auto picture = std::make_shared<SharedPicture>();
    try {
        picture->picture.Resize(content.width, content.height);
    } catch (const std::bad_alloc&) {
        g_logfile.PrintA("ERROR in %s: %s", "vcapture::CWindowGrabber::OnFrameArrived", "out of memory");
        return;
    }
    platform::x11::CopyOpaque(pixels, picture->picture.View());
    picture->opaque = true;
    picture_ = picture;
    layer_->setNativeSize({content.width, content.height});
    layer_->setSharedPicture(picture_);
}

}  // namespace vcapture
