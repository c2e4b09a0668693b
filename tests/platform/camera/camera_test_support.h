/*
 * Gives the tests cameras without hardware and pictures with known content. A CameraRig owns the
 * scripted io, makes it the current one for the camera code, and Add puts a device into it whose
 * script the test keeps hold of. Mode builds the entries for Add. The frame builders stand apart
 * from the rig and return plain bytes in one solid colour, so a converted picture can be checked
 * against a single expected pixel.
 */
#pragma once
// Scripted webcams for the tests of the webcam code: a rig that installs a scripted device seam
// for the webcam code while it lives, and synthetic frames of each pixel format.
#include <linux/videodev2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "platform/camera/camera_io.h"
#include "platform/camera/camera_modes.h"
#include "platform/camera/scripted_camera.h"
#include "platform/v4l2/scripted_v4l2_io.h"

namespace kvtest {

using platform::camera::ScriptedCamera;

// Only one rig should live at a time: the destructor resets the io to null rather than to the
// previous one, so an inner rig would leave an outer one uninstalled.
class CameraRig {
public:
    // Members are initialised before this body runs, so io already exists although it is declared
    // last.
    CameraRig() { platform::camera::SetCameraIo(io); }
    ~CameraRig() { platform::camera::SetCameraIo(nullptr); }
    CameraRig(const CameraRig&) = delete;
    CameraRig& operator=(const CameraRig&) = delete;

    // The device and the caller share the same camera object, so a test can queue frames or unplug
    // it after the device is registered.
    std::shared_ptr<ScriptedCamera> Add(const std::string& path, const std::string& card,
                                        std::vector<ScriptedCamera::Format> formats,
                                        std::vector<platform::camera::CameraControl> controls = {}) {
        auto camera = std::make_shared<ScriptedCamera>(std::move(formats), std::move(controls));
        io->AddDevice(ScriptedCamera::Device(path, card, camera));
        return camera;
    }

    std::shared_ptr<platform::v4l2::ScriptedV4l2Io> io = std::make_shared<platform::v4l2::ScriptedV4l2Io>();
};

// Intervals are seconds as numerator and denominator, so the default {1, 30} means 30 frames a
// second.
inline ScriptedCamera::Format Mode(uint32_t pixelFormat, uint32_t width, uint32_t height,
                                   std::vector<std::pair<uint32_t, uint32_t>> intervals = {{1, 30}}) {
    return {pixelFormat, width, height, std::move(intervals)};
}

// One colour in YCbCr; pictures of that colour in each layout, each line `extra` bytes longer.
struct Ycc {
    uint8_t y, cb, cr;
};
// Padding lengthens both planes. For 4x2 with extra 2 the stride is 6, giving 12 luma bytes and 6
// chroma bytes; an odd height rounds the chroma rows up.
inline std::vector<uint8_t> Nv12Frame(uint32_t w, uint32_t h, Ycc c, uint32_t extra = 0) {
    const uint32_t stride = w + extra;
    std::vector<uint8_t> f(size_t(stride) * h + size_t(stride) * ((h + 1) / 2), c.y);
    for (size_t i = size_t(stride) * h; i + 1 < f.size(); i += 2) {
        f[i] = c.cb;
        f[i + 1] = c.cr;
    }
    return f;
}
inline std::vector<uint8_t> I420Frame(uint32_t w, uint32_t h, Ycc c) {
    const size_t luma = size_t(w) * h;
    // Odd sizes round up: 5x3 has 15 luma bytes and 3 * 2 = 6 in each chroma plane.
    const size_t chroma = size_t((w + 1) / 2) * ((h + 1) / 2);
    std::vector<uint8_t> f(luma + 2 * chroma, c.y);
    std::fill(f.begin() + ptrdiff_t(luma), f.begin() + ptrdiff_t(luma + chroma), c.cb);
    std::fill(f.begin() + ptrdiff_t(luma + chroma), f.end(), c.cr);
    return f;
}
inline std::vector<uint8_t> Yuy2Frame(uint32_t w, uint32_t h, Ycc c) {
    std::vector<uint8_t> f(size_t(w) * 2 * h);
    // Four bytes carry two pixels, which share one cb and one cr.
    for (size_t i = 0; i + 3 < f.size(); i += 4) {
        f[i] = c.y;
        f[i + 1] = c.cb;
        f[i + 2] = c.y;
        f[i + 3] = c.cr;
    }
    return f;
}
// JPEG is lossy, so decoded pixels only come close to bgr.
inline std::vector<uint8_t> MjpegFrame(uint32_t w, uint32_t h, std::array<uint8_t, 3> bgr) {
    cv::Mat picture(int(h), int(w), CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2]));
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
    return jpeg;
}

// BT.601 studio-range red, and the BGRA it converts to.
inline constexpr Ycc kRed{81, 90, 240};
// Red stops at 254 because 1.164383 * 65 + 1.596027 * 112 is about 254.4; blue and green come out
// slightly negative and clamp to 0.
inline constexpr std::array<uint8_t, 4> kRedBgra{0, 0, 254, 255};

}  // namespace kvtest
