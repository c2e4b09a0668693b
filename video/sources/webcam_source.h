#pragma once
// A webcam shown as a layer. start opens the device by its path (a V4L2 node), picks the capture
// mode that matches the requested size at a usual frame rate in a format it converts (a device
// left in another format is set to a mode it can show) and runs one read thread that waits on
// the device, converts each buffer and hands it to the layer; stop ends the thread within a
// bound and releases the device. The video context stops a webcam while its scene is inactive
// and starts it again on activation. start, stop, open and the setters run on the UI thread (or
// under the canvas lock during scene activation); only the read thread touches the pictures.
//
//   auto* webcam = static_cast<IWebcamSource*>(context->createSource(kKindWebcam));
//   webcam->setPath("/dev/video0");
//   webcam->setResolution(1280, 720);
//   webcam->setFrameRate(30.0);
//   webcam->start();
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sys/thread.h"
#include "platform/ui/window_handle.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/source_registry.h"

namespace vcapture {

class CMMFLayer;

class IWebcamSource : public ICaptureSource {
public:
    IWebcamSource() : ICaptureSource(nullptr, kKindWebcam) {}
    using ICaptureSource::getFrameRate;

    // The size to capture at; after open, the size the device delivers.
    virtual void setResolution(int32_t width, int32_t height) = 0;
    virtual void getResolution(int32_t& width, int32_t& height) const = 0;
    // Stored as whole frames per second (29.97 gives 29).
    virtual void setFrameRate(double rate) = 0;
    virtual void getFrameRate(double& rate) const = 0;
    // Shows the device's own settings in a window of their own; while one is open further calls
    // only store the owner.
    virtual void showSettings(platform::ui::WindowHandle owner) = 0;
};

class CMMFWebcamSource : public IWebcamSource {
public:
    explicit CMMFWebcamSource(CMMFLayer& layer);
    // Stops, then takes the layer off its canvas.
    ~CMMFWebcamSource() override;

    void start() override;
    // Ends the read thread (2000 ms bound), releases the device and clears the whole state word.
    void stop() override;
    CMMFLayer* getLayer() override { return layer_; }
    double getFrameRate() const override { return double(frameRate_.load()); }

    void setResolution(int32_t width, int32_t height) override;
    void getResolution(int32_t& width, int32_t& height) const override;
    void setFrameRate(double rate) override;
    void getFrameRate(double& rate) const override { rate = getFrameRate(); }
    void showSettings(platform::ui::WindowHandle owner) override;

    // Opens the device and starts the read thread. 0, or the result code of the open (the
    // source then has no thread, as when the device offers no mode the source can show) or of
    // the capture-mode choice (the device's own mode is used when the source can show it).
    uint32_t open();

private:
    struct Session;
    uint32_t setNativeType(Session& session);
    // False when the device has no mode the source can show.
    bool chooseOutputType(Session& session);
    void setLayerSize();

    CMMFLayer* layer_;
    std::shared_ptr<Session> session_;  // the open device; shared with the read thread
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
    std::atomic<int32_t> frameRate_{30};
    platform::sys::Thread readThread_;
    platform::ui::WindowHandle settingsOwner_ = platform::ui::kNoWindow;
    // Set while a settings window is open; cleared by that window when it closes.
    std::shared_ptr<std::atomic<bool>> settingsOpen_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vcapture
