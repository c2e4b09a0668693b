#include "platform/vcam/virtual_camera.h"

#include "platform/sys/process_wide.h"
#include "platform/v4l2/v4l2_io.h"
#include "platform/vcam/loopback_camera.h"

namespace platform::vcam {

namespace {

std::shared_ptr<IVirtualCameraDriver> MakeLoopbackDriver() {
    return std::make_shared<LoopbackCameraDriver>(v4l2::SystemIo());
}

// The devices are the system's, so one driver serves the whole run; tests install a fake in its place.
constinit sys::Replaceable<IVirtualCameraDriver> g_driver{&MakeLoopbackDriver};

}  // namespace

std::shared_ptr<IVirtualCameraDriver> Driver() { return g_driver.Get(); }

void SetDriver(std::shared_ptr<IVirtualCameraDriver> driver) { g_driver.Set(std::move(driver)); }

}  // namespace platform::vcam
