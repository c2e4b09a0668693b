/*
 * Shows a window or a monitor as a layer in one of two ways: a grabber that shares a picture with
 * the layer, or a polling thread that reads a window's pixels and sends them as BGR images.
 * setWindow and setMonitor prepare the grabber; start runs it, or turns to polling. The polling
 * thread works on a Polling object it owns together with the source: the source writes its state
 * bits there, the thread the size it last saw, and a lock guards the layer pointer that stop
 * clears. stop also drops the grabber, so a later start builds a new one from the stored ids.
 */
#include "video/sources/window_source.h"

#include <mutex>

#include <opencv2/imgproc.hpp>

#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/sys/clock.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/windows.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/window_grabber.h"

namespace vcapture {
namespace {

constexpr uint32_t kPollingStopTimeoutMs = 100;
constexpr uint32_t kRuleWaitMs = 250;
// Reading a window over X costs the server as much as us: reads follow each other no closer
// than a 60 Hz display would show them.
constexpr uint32_t kMinReadIntervalMs = 16;
constexpr const char* kCaptureWindow = "vcapture::CWindowSource::CaptureWindow";

// Each text is a format whose %s takes the method name. kOk gives nullptr, so a caller must rule
// it out before printing.
const char* FailureLine(WindowReadStep step) {
    switch (step) {
    case WindowReadStep::kWindowDc: return "%s: GetDCEx returned NULL";
    case WindowReadStep::kMemoryDc: return "%s: CreateCompatibleDC returned NULL";
    case WindowReadStep::kBitmap: return "%s: CreateCompatibleBitmap returned NULL";
    case WindowReadStep::kSelectBitmap: return "%s: SelectBitmap failed";
    case WindowReadStep::kCopy: return "%s: BitBlt failed";
    case WindowReadStep::kBits: return "%s: GetDIBits failed";
    case WindowReadStep::kOk: break;
    }
    return nullptr;
}

}  // namespace

// window and factory are set before the thread starts; reader, pixels and bgr are then the
// thread's alone. The atomics cross threads without the lock.
struct CWindowSource::Polling {
    uint64_t window = 0;
    WindowPixelsFactory factory;
    std::atomic<uint32_t> state{0};  // the source's state word, kept in step by the source
    std::atomic<int32_t> width{0};   // the native size the thread last saw
    std::atomic<int32_t> height{0};
    std::mutex layerLock;            // guards layer: cut when the source stops
    CMMFLayer* layer = nullptr;
    std::unique_ptr<IWindowPixels> reader;
    std::vector<uint8_t> pixels;     // reused by every read
    cv::Mat bgr;
};

CWindowSource::CWindowSource(CVideoContext* context, CMMFLayer& layer)
    : IWindowSource(nullptr, kKindWindow),
      layer_(&layer),
      context_(context),
      grabber_(std::make_shared<CWindowGrabber>(&layer)) {
    // Reported until a window or monitor gives its own size.
    size_ = {1280, 720};
}

CWindowSource::~CWindowSource() {
    // Capture must end before the layer leaves the canvas. stop uses layer_ too, so the layer has
    // to outlive the source.
    stop();
    layer_->removeFromCanvas();
}

void CWindowSource::dropGrabber() {
    // Releasing the pointer alone would not end the capture, because the grabber's thread holds a
    // reference of its own.
    grabber_->Close();
    grabber_.reset();
}

void CWindowSource::setWindow(uint64_t window) {
    window_ = window;
    // Without a grabber only the id is kept: a running polling thread goes on with the id copied
    // at its start, and the new one counts from the next start.
    if (!grabber_) return;
    if (grabber_->isInitialised()) grabber_->Close();
    // Close made the grabber forget its layer, so the link is set again before the new capture.
    grabber_->setLayer(layer_);
    LayerSize size;
    if (grabber_->InitCapture(window, &size, CWindowGrabber::kModeWindow)) {
        size_ = {size.width, size.height};
        return;
    }
    // Nothing sets this back to true, so each later start polls.
    useGrabber_ = false;
    dropGrabber();
}

void CWindowSource::setMonitor(uint64_t monitor) {
    monitor_ = monitor;
    if (!grabber_) return;
    if (grabber_->isInitialised()) grabber_->Close();
    grabber_->setLayer(layer_);
    LayerSize size;
    // Unlike in setWindow, a failure leaves the source in grabber mode with its old size; polling
    // has only window_ to read from.
    if (grabber_->InitCapture(monitor, &size, CWindowGrabber::kModeMonitor)) size_ = {size.width, size.height};
}

std::vector<WindowInfo> CWindowSource::listWindows() const {
    platform::x11::Connection connection;
    std::vector<WindowInfo> list;
    for (const auto& window : platform::x11::ListCapturableWindows(connection))
        list.push_back({window.id, window.title, window.className});
    return list;
}

std::vector<MonitorInfo> CWindowSource::listMonitors() const {
    platform::x11::Connection connection;
    std::vector<MonitorInfo> list;
    for (const auto& monitor : platform::x11::ListMonitors(connection))
        list.push_back({monitor.id, monitor.name, int32_t(list.size())});
    return list;
}

// The live grabber's size comes first, then the one the polling thread last saw, then the stored
// one. The result points at a member the next call overwrites.
const ICaptureSource::Size* CWindowSource::getSize() const {
    reportedSize_ = size_;
    if (useGrabber_ && grabber_ && grabber_->isInitialised()) {
        const LayerSize size = grabber_->getSize();
        reportedSize_ = {size.width, size.height};
    } else if (polling_ && polling_->width.load() > 0) {
        reportedSize_ = {polling_->width.load(), polling_->height.load()};
    }
    return &reportedSize_;
}

void CWindowSource::start() {
    if (!context_ || !context_->isActive() || (window_ == 0 && monitor_ == 0) || isRunning()) return;
    if (!useGrabber_) {
        auto polling = std::make_shared<Polling>();
        polling->window = window_;
        polling->factory = pixelsFactory_;
        polling->layer = layer_;
        polling->width = size_.width;
        polling->height = size_.height;
        // The running bit has to be in the flags before they are copied: the thread's loop ends at
        // once when it finds the bit missing.
        setBit(kStateRunning, true);
        polling->state = getFlags();
        // The lambda holds a reference of its own, so Polling stays alive when stop lets go of it
        // before the thread has ended.
        if (!captureThread_.Start("WindowCaptureThread", [polling](const platform::sys::StopToken& stop) {
                WindowCaptureThread(stop, *polling);
            })) {
            setBit(kStateRunning, false);
            return;
        }
        polling_ = std::move(polling);
        return;
    }
    // The case after a stop. When both ids are set, the window wins over the monitor.
    if (!grabber_) {
        grabber_ = std::make_shared<CWindowGrabber>(layer_);
        LayerSize size;
        // A window that cannot be followed any more goes to polling, as setWindow does.
        if (!grabber_->InitCapture(window_ ? window_ : monitor_, &size,
                                   window_ ? CWindowGrabber::kModeWindow : CWindowGrabber::kModeMonitor) &&
            window_) {
            useGrabber_ = false;
            dropGrabber();
            // With useGrabber_ now false this call takes the polling branch, so it cannot come
            // back here.
            start();
            return;
        }
    }
    if (grabber_->StartCapture()) {
        setBit(kStateRunning, true);
        return;
    }
    useGrabber_ = false;
    dropGrabber();
    start();
}

void CWindowSource::stop() {
    setBit(kStateRunning, false);
    if (polling_) {
        polling_->state = getFlags();
        ::StopThread(captureThread_, kPollingStopTimeoutMs);
        // The wait above is bounded, so the thread may still be running. Taking the lock waits out
        // an image being sent, and the cleared pointer makes the thread skip later ones.
        std::lock_guard<std::mutex> guard(polling_->layerLock);
        polling_->layer = nullptr;
    }
    // Stands outside the block because it may free Polling, whose mutex the guard must have
    // released first.
    polling_.reset();
    CMMFLayer::deInit(layer_);
    if (grabber_) dropGrabber();
}

void CWindowSource::setPaused(bool paused) {
    setBit(kStatePaused, paused);
    if (polling_) polling_->state = getFlags();
    if (grabber_)
        if (auto picture = grabber_->getSharedPicture()) layer_->setSharedPicture(std::move(picture));
}

void CWindowSource::setActive(bool active) {
    setBit(kStateActive, active);
    // Publishes the new active bit to the polling thread as well. Activating therefore also ends
    // an earlier pause, and deactivating sets one.
    setPaused(!active);
}

void CWindowSource::setVisible(bool visible) {
    setBit(kStateVisible, visible);
    if (polling_) polling_->state = getFlags();
}

void CWindowSource::WindowCaptureThread(const platform::sys::StopToken& stop, Polling& polling) {
    {
        std::lock_guard<std::mutex> guard(polling.layerLock);
        // Layer kind 2, as a media file: the frame ring is drawn from now on (skin smoothing
        // included), not a shared picture.
        if (polling.layer) polling.layer->setKind(kKindMediaFile);
    }
    // Made and, at the end, destroyed on this thread, whichever thread later frees Polling.
    polling.reader = polling.factory();
    // Set one interval back so that the first read does not wait.
    uint32_t lastRead = platform::sys::GetTickCount() - kMinReadIntervalMs;
    while (!stop.StopRequested() && (polling.state.load() & kStateRunning)) {
        const uint32_t state = polling.state.load();
        const bool deliver = (state & kStateActive) && (state & kStateVisible) && !(state & kStatePaused);
        if (!deliver) {
            stop.SleepFor(kRuleWaitMs);
            continue;
        }
        // Measured from the start of the previous read, so its own duration counts: after a 5 ms
        // read the thread sleeps 11 ms, after a 20 ms one not at all. The unsigned difference
        // stays right when the tick count wraps.
        const uint32_t since = platform::sys::GetTickCount() - lastRead;
        if (since < kMinReadIntervalMs && stop.SleepFor(kMinReadIntervalMs - since)) break;
        lastRead = platform::sys::GetTickCount();
        if (!CaptureWindow(polling)) break;
    }
    polling.reader.reset();
}

// True means go on, even when nothing was sent, as for a minimised window; false ends the thread,
// when the window is gone or a read failed.
bool CWindowSource::CaptureWindow(Polling& polling) {
    IWindowPixels& reader = *polling.reader;
    if (reader.IsMinimised(polling.window)) return true;
    const auto size = reader.NormalSize(polling.window);
    if (!size || size->width <= 0 || size->height <= 0) return false;
    // A new size costs one pass without a picture: going from 800x600 to 1024x768, this pass
    // resets the layer and stores the size, and the next one reads the pixels.
    if (size->width != polling.width.load() || size->height != polling.height.load()) {
        std::lock_guard<std::mutex> guard(polling.layerLock);
        if (polling.layer) CMMFLayer::deInit(polling.layer);
        polling.width = size->width;
        polling.height = size->height;
        return true;
    }
    const WindowReadStep step = reader.Read(polling.window, *size, polling.pixels);
    if (step != WindowReadStep::kOk) {
        g_logfile.PrintA(FailureLine(step), kCaptureWindow);
        return false;
    }
    // Wraps the buffer without copying it. The conversion runs before the lock is taken, so stop
    // never waits for it.
    const cv::Mat bgra(size->height, size->width, CV_8UC4, polling.pixels.data());
    cv::cvtColor(bgra, polling.bgr, cv::COLOR_BGRA2BGR);
    std::lock_guard<std::mutex> guard(polling.layerLock);
    if (polling.layer) polling.layer->sendImage(polling.bgr, nullptr, kPixelBgr24);
    return true;
}

ICaptureSource* CreateWindowSource(CVideoContext& context, CMMFLayer& layer) {
    // Not kept anywhere here: the caller has to delete it.
    return new CWindowSource(&context, layer);
}

}  // namespace vcapture
