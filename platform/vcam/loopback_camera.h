#pragma once
// The virtual camera on Linux: a v4l2loopback device whose card label is the camera's name.
// FindByName scans the video devices and binds the first one whose card label equals the name
// exactly, whose driver is v4l2loopback and which offers video output; labelled devices of
// other drivers, and loopback devices already taken by a writer, are passed over.
//
// Bound, the device shows one frame size: the one it was configured with when that is one of
// the 18 sizes, else 1280x720; its pixel format is set to YUYV. The module cannot tell whether
// a program reads the camera, so the opened-format mask is that size's bit for as long as the
// device is bound. Frames of that size are turned top-down and written as YUYV (BT.601, studio
// range); other sizes are refused. The control value is kept here: the module has no
// counterpart.
//
// The output streams (VIDIOC_STREAMON) from just before the first frame is written until the
// camera lets the device go. In the module's exclusive-capabilities mode, which our installer
// sets, a writer that never streamed can leave the device without its output capability once
// it closes, and newer module versions refuse such a writer's frames.
//
// A device that vanishes (a call answers ENODEV) is let go at once. The camera then has no open
// format until, at a frame asked for once the back-off has passed since, a device of that name
// is found and bound as above; each failed search starts the back-off again.
#include "platform/sys/clock.h"
#include "platform/v4l2/v4l2_io.h"
#include "platform/vcam/virtual_camera.h"

namespace platform::vcam {

// The driver name v4l2loopback reports.
inline constexpr char kLoopbackDriver[] = "v4l2 loopback";
// How long after a device vanished (or a search for it failed) it is looked for again.
inline constexpr uint32_t kVanishedDeviceBackOffMs = 2000;

class LoopbackCameraDriver final : public IVirtualCameraDriver {
public:
    // The clock times the back-off; it must outlive the cameras found.
    explicit LoopbackCameraDriver(std::shared_ptr<v4l2::IV4l2Io> io,
                                  sys::IClock& clock = sys::SystemClock::Instance())
        : io_(std::move(io)), clock_(clock) {}
    std::shared_ptr<IVirtualCamera> FindByName(const std::string& name) override;

private:
    std::shared_ptr<v4l2::IV4l2Io> io_;
    sys::IClock& clock_;
};

}  // namespace platform::vcam
