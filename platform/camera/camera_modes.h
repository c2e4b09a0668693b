#pragma once
// The webcams of the machine and the capture modes each offers. A mode is one pixel format at
// one frame size and one frame interval; a device's modes are listed as its formats x sizes x
// intervals in the device's own order, duplicates kept.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/v4l2/v4l2_io.h"

namespace platform::camera {

// Pixel formats the webcam source converts (V4L2 four-character codes).
inline constexpr uint32_t kFormatNv12 = v4l2::FourCc('N', 'V', '1', '2');
inline constexpr uint32_t kFormatYuyv = v4l2::kPixelFormatYuyv;
inline constexpr uint32_t kFormatI420 = v4l2::FourCc('Y', 'U', '1', '2');
inline constexpr uint32_t kFormatBgr24 = v4l2::FourCc('B', 'G', 'R', '3');
inline constexpr uint32_t kFormatMjpeg = v4l2::FourCc('M', 'J', 'P', 'G');
inline constexpr uint32_t kFormatJpeg = v4l2::FourCc('J', 'P', 'E', 'G');

using v4l2::FourCcText;

struct CameraMode {
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Time per frame in seconds: numerator / denominator.
    uint32_t intervalNumerator = 0;
    uint32_t intervalDenominator = 0;

    // Frames per second in single precision (30000/1001 gives 29.97003); 0 without an interval.
    float FrameRate() const {
        return intervalNumerator ? float(intervalDenominator) / float(intervalNumerator) : 0.0f;
    }
    // The whole frames per second (unsigned division); 0 without an interval.
    uint32_t WholeFrameRate() const { return intervalNumerator ? intervalDenominator / intervalNumerator : 0; }
};

// Reads the modes of an open device. 0, or an errno: ENODATA when a size offers no frame
// interval (the device cannot be paced), another when an enumeration fails or nothing is listed.
// Stepwise and continuous ranges give their largest size and their fastest and slowest intervals.
// Lists a driver never ends are cut off (256 entries each, 4096 modes, 16384 questions in all);
// what was read until then stands.
int ReadCameraModes(v4l2::IV4l2Io& io, int fd, std::vector<CameraMode>& modes);

struct CameraProbe {
    std::string path;  // "/dev/video0"
    std::string name;  // the card name
    std::vector<CameraMode> modes;
    int error = 0;     // errno of the failed open or enumeration; 0 when the modes were read
};

// The video capture devices in number order (nodes without video capture are skipped). A node
// that refuses access (EACCES) ends the walk: its probe is the last one.
std::vector<CameraProbe> ProbeCameras(v4l2::IV4l2Io& io);

}  // namespace platform::camera
