/*
 * Keeps one replaceable I/O object for the whole process; callers share ownership, so one fetched
 * before a swap stays usable.
 */
#include "platform/camera/camera_io.h"

#include <mutex>

namespace platform::camera {

namespace {
std::mutex g_lock;  // guards g_io
std::shared_ptr<v4l2::IV4l2Io> g_io;
}  // namespace

std::shared_ptr<v4l2::IV4l2Io> CameraIo() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_io ? g_io : v4l2::SystemIo();
}

void SetCameraIo(std::shared_ptr<v4l2::IV4l2Io> io) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_io = std::move(io);
}

}  // namespace platform::camera
