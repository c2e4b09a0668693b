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
#include "platform/v4l2/v4l2_io.h"
#include "platform/vcam/virtual_camera.h"

namespace platform::vcam {

// The driver name v4l2loopback reports.
inline constexpr char kLoopbackDriver[] = "v4l2 loopback";

class LoopbackCameraDriver final : public IVirtualCameraDriver {
public:
    explicit LoopbackCameraDriver(std::shared_ptr<v4l2::IV4l2Io> io) : io_(std::move(io)) {}
    std::shared_ptr<IVirtualCamera> FindByName(const std::string& name) override;

private:
    std::shared_ptr<v4l2::IV4l2Io> io_;
};

}  // namespace platform::vcam
