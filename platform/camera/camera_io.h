#pragma once
// The seam every webcam call goes through: the kernel, unless a test installed a scripted one.
#include <memory>

#include "platform/v4l2/v4l2_io.h"

namespace platform::camera {

std::shared_ptr<v4l2::IV4l2Io> CameraIo();
// Installs a replacement for the webcam code (tests: ScriptedV4l2Io); null restores the kernel.
void SetCameraIo(std::shared_ptr<v4l2::IV4l2Io> io);

}  // namespace platform::camera
