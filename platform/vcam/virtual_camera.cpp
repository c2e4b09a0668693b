#include "platform/vcam/virtual_camera.h"

#include <cstdlib>
#include <mutex>

#include "platform/v4l2/v4l2_io.h"
#include "platform/vcam/file_sink_camera.h"
#include "platform/vcam/loopback_camera.h"

namespace platform::vcam {

namespace {
std::mutex g_driverLock;
std::shared_ptr<IVirtualCameraDriver> g_driver;

std::shared_ptr<IVirtualCameraDriver> DefaultDriver() {
    // A person without v4l2loopback can still look at what the camera would show.
    const char* folder = std::getenv("KESTRAVA_VCAM_FOLDER");
    if (folder && *folder) return std::make_shared<FileSinkCameraDriver>(folder);
    return std::make_shared<LoopbackCameraDriver>(v4l2::SystemIo());
}
}  // namespace

std::shared_ptr<IVirtualCameraDriver> Driver() {
    std::lock_guard<std::mutex> lock(g_driverLock);
    if (!g_driver) g_driver = DefaultDriver();
    return g_driver;
}

void SetDriver(std::shared_ptr<IVirtualCameraDriver> driver) {
    std::lock_guard<std::mutex> lock(g_driverLock);
    g_driver = std::move(driver);
}

}  // namespace platform::vcam
