#pragma once
// A virtual camera that keeps the last frame of each format as a PNG picture in a folder
// ("virtual-camera-1280x720.png"), for a person to look at where no v4l2loopback device exists.
// Each picture is replaced whole (written beside it, then renamed), so a viewer never reads half
// a frame. The opened-format mask is fixed when the driver is made.
#include <filesystem>

#include "platform/vcam/virtual_camera.h"
#include "platform/vcam/virtual_camera_formats.h"

namespace platform::vcam {

class FileSinkCameraDriver final : public IVirtualCameraDriver {
public:
    // By default only 1280x720 is open, as on a loopback device left unconfigured.
    explicit FileSinkCameraDriver(std::filesystem::path folder, uint32_t openedFormats = VirtualCameraFormats[FormatRowOfSize(1280, 720)].bit)
        : folder_(std::move(folder)), openedFormats_(openedFormats) {}
    // The camera when the name is kDriverName and the folder exists or can be made.
    std::shared_ptr<IVirtualCamera> FindByName(const std::string& name) override;

    // Where the frames of that size go.
    static std::filesystem::path PicturePath(const std::filesystem::path& folder, int width, int height);

private:
    std::filesystem::path folder_;
    uint32_t openedFormats_;
};

}  // namespace platform::vcam
