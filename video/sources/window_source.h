#pragma once
// The window source (kind 4): shows one top-level window as a layer. It starts with the grabber
// (Composite pixmaps, frames into a picture shared with the layer, whatever the state bits say);
// when the grabber cannot follow the window (no Composite, a refused redirection) it switches
// for good to polling mode: a thread of its own (WindowCaptureThread) reads the window's pixels
// again and again and sends them through the layer's frame ring while the delivery rule holds.
// Window and monitor ids are 64-bit: X window ids and RandR monitor name atoms. Operations are
// the UI thread's (and scene activation's under the canvas lock).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/window_info.h"
#include "platform/sys/thread.h"
#include "video/compositor/capture_source.h"
#include "video/sources/window_pixels.h"

namespace vcapture {

class CMMFLayer;
class CVideoContext;
class CWindowGrabber;

// An entry of the monitor list.
struct MonitorInfo {
    uint64_t handle = 0;
    std::string name;
    int32_t index = 0;
};

class IWindowSource : public ICaptureSource {
public:
    using ICaptureSource::ICaptureSource;
    virtual void setWindow(uint64_t window) = 0;
    virtual void setMonitor(uint64_t monitor) = 0;
    virtual uint64_t getWindow() const = 0;
    virtual uint64_t getMonitor() const = 0;
    // The windows a capture offers, in the window manager's order.
    virtual std::vector<WindowInfo> listWindows() const = 0;
    // The monitors, with their places in the server's list as indexes.
    virtual std::vector<MonitorInfo> listMonitors() const = 0;
};

class CWindowSource : public IWindowSource {
public:
    explicit CWindowSource(CVideoContext* context, CMMFLayer& layer);
    ~CWindowSource() override;

    void setWindow(uint64_t window) override;
    void setMonitor(uint64_t monitor) override;
    uint64_t getWindow() const override { return window_; }
    uint64_t getMonitor() const override { return monitor_; }
    std::vector<WindowInfo> listWindows() const override;
    std::vector<MonitorInfo> listMonitors() const override;

    const Size* getSize() const override;
    void start() override;
    void stop() override;
    void setPaused(bool paused) override;
    void setActive(bool active) override;
    void setVisible(bool visible) override;
    CMMFLayer* getLayer() override { return layer_; }

    // Whether the grabber is still in use (false for good once polling took over).
    bool usesGrabber() const { return useGrabber_; }
    // Tests: how the polling thread reads windows (by default from the X server).
    void setWindowPixelsFactory(WindowPixelsFactory factory) { pixelsFactory_ = std::move(factory); }

private:
    // What the polling thread shares with the source: it may outlive a stop that times out.
    struct Polling;

    void dropGrabber();
    static void WindowCaptureThread(const platform::sys::StopToken& stop, Polling& polling);
    static bool CaptureWindow(Polling& polling);

    CMMFLayer* layer_;
    CVideoContext* context_;
    uint64_t window_ = 0;
    uint64_t monitor_ = 0;
    std::shared_ptr<CWindowGrabber> grabber_;
    std::shared_ptr<Polling> polling_;
    platform::sys::Thread captureThread_;
    bool useGrabber_ = true;
    WindowPixelsFactory pixelsFactory_ = MakeServerWindowPixels;
    mutable Size reportedSize_;
};

// The factory's creator of kind 4.
ICaptureSource* CreateWindowSource(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
