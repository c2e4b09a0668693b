#include "platform/vcam/virtual_camera.h"

#include <mutex>

#include "platform/v4l2/v4l2_io.h"
#include "platform/vcam/loopback_camera.h"

namespace platform::vcam {

namespace {
std::mutex g_driverLock;
std::shared_ptr<IVirtualCameraDriver> g_driver;
}  // namespace

std::shared_ptr<IVirtualCameraDriver> Driver() {
    std::lock_guard<std::mutex> lock(g_driverLock);
    if (!g_driver) g_driver = std::make_shared<LoopbackCameraDriver>(v4l2::SystemIo());
    return g_driver;
}

void SetDriver(std::shared_ptr<IVirtualCameraDriver> driver) {
    std::lock_guard<std::mutex> lock(g_driverLock);
    g_driver = std::move(driver);
}

}  // namespace platform::vcam
