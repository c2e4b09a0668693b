/*
 * Runs the capture of one monitor for a layer. start picks the rectangle, checks and starts a new
 * CDuplicationManager, and stop ends and drops it; setPaused and setActive come down to these two.
 * The running bit and capture_ are set together, only after the thread has started.
 */
#include "video/sources/full_screen_source.h"

#include "base/logfile.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "video/compositor/layer.h"
#include "video/sources/duplication_manager.h"

namespace vcapture {
namespace {

// Bounds how long stop can hold up its caller.
constexpr uint32_t kStopTimeoutMs = 1000;

// The stored monitor, else the primary, else the whole root window.
platform::gfx::RectI CaptureRectangle(platform::x11::Connection& connection, uint64_t monitor) {
    // A new layout may have removed the stored monitor, so the list is read afresh on each call.
    if (const auto chosen = platform::x11::ChooseMonitor(platform::x11::ListMonitors(connection), monitor))
        return chosen->rect;
    return platform::x11::RootRectangle(connection);
}

}  // namespace

CFullScreenSource::CFullScreenSource(CMMFLayer& layer) : IFullScreenSource("Screen Capture", 5), layer_(&layer) {
    // Stands in until the first start puts the captured rectangle's size here.
    size_ = {1280, 720};
}

CFullScreenSource::~CFullScreenSource() {
    stop();
    layer_->removeFromCanvas();
}

void CFullScreenSource::setShowPointer(bool show) {
    if (capture_) capture_->setShowPointer(show);
}

void CFullScreenSource::start() {
    if (isRunning()) return;
    CMMFLayer::deInit(layer_);
    // Serves only to choose the rectangle and check the server, and closes when start returns; the
    // capture thread opens its own.
    platform::x11::Connection connection;
    const platform::gfx::RectI rectangle = CaptureRectangle(connection, monitor_);
    size_ = {rectangle.width, rectangle.height};
    auto capture = std::make_shared<CDuplicationManager>(layer_, rectangle);
    if (!capture->InitializeDX(connection)) {
        g_logfile.PrintA("FAILED when InitializeDX in CDuplicatioManager.");
        return;
    }
    // On failure the local pointer drops the manager and the source stays stopped, so a later
    // start can try again.
    if (!capture->StartThread()) return;
    capture_ = std::move(capture);
    setBit(kStateRunning, true);
}

void CFullScreenSource::stop() {
    if (isRunning() && capture_) {
        capture_->StopThread(kStopTimeoutMs);
        // Each start builds a new manager, so the pointer setting ends with this one.
        capture_.reset();
    }
    setBit(kStateRunning, false);
}

void CFullScreenSource::setPaused(bool paused) {
    setBit(kStatePaused, paused);
    if (paused)
        stop();
    else
        start();
}

void CFullScreenSource::setActive(bool active) {
    setBit(kStateActive, active);
    if (active)
        start();
    else
        stop();
}

ICaptureSource* CreateFullScreenSource(CVideoContext&, CMMFLayer& layer) {
    auto* source = new CFullScreenSource(layer);
    // Without a server the layer keeps its own size.
    platform::x11::Connection connection;
    // Monitor 0 means no stored choice, which leads to the primary one.
    const platform::gfx::RectI primary = CaptureRectangle(connection, 0);
    if (!primary.Empty()) layer.setSize({primary.width, primary.height});
    return source;
}

}  // namespace vcapture
