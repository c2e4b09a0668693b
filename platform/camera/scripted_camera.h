#pragma once
// A scripted webcam for tests on machines without cameras. Added to a ScriptedV4l2Io as a device
// (Device), it lists its modes (ENUM_FMT, ENUM_FRAMESIZES, ENUM_FRAMEINTERVALS in script order),
// takes S_FMT and S_PARM, streams through mmap buffers (REQBUFS, QUERYBUF, QBUF, DQBUF,
// STREAMON, STREAMOFF), answers controls (QUERYCTRL, QUERYMENU, G_CTRL, S_CTRL) and delivers the
// frames a test queues, in order. Unplug makes every later call fail with ENODEV.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/camera/camera_controls.h"
#include "platform/v4l2/scripted_v4l2_io.h"

namespace platform::camera {

class ScriptedCamera final : public v4l2::ScriptedRequests {
public:
    struct Format {
        uint32_t pixelFormat = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        // Frame intervals as {numerator, denominator}; none makes the size unpaceable.
        std::vector<std::pair<uint32_t, uint32_t>> intervals;
    };

    ScriptedCamera(std::vector<Format> formats, std::vector<CameraControl> controls = {});

    // The device to add to a ScriptedV4l2Io: a video capture device with this camera's requests.
    static v4l2::ScriptedDevice Device(const std::string& path, const std::string& card,
                                       std::shared_ptr<ScriptedCamera> camera);

    // Bytes added to every line beyond the format's own (odd strides).
    void SetExtraStride(uint32_t bytes);
    // The next frame the device fills a buffer with (cut to the buffer's length).
    void QueueFrame(std::vector<uint8_t> bytes);
    void Unplug();

    // What the device was set to, and what it has done.
    uint32_t PixelFormat() const;
    uint32_t Width() const;
    uint32_t Height() const;
    std::pair<uint32_t, uint32_t> Interval() const;
    bool Streaming() const;
    size_t FramesDelivered() const;
    size_t FramesQueued() const;
    int32_t ControlValue(uint32_t id) const;

    int Ioctl(v4l2::ScriptedDevice& device, unsigned long request, void* argument) override;
    int Poll(int wakeFd, int timeoutMs) override;

private:
    struct Buffer {
        bool queued = false;
        uint32_t bytesUsed = 0;
    };
    int Fail(int error);
    bool FrameReady() const;  // under lock_
    void ApplyFormat(uint32_t pixelFormat, uint32_t width, uint32_t height);
    uint32_t Stride() const;
    uint32_t ImageSize() const;
    CameraControl* FindControl(uint32_t id);
    int Formats(void* argument);
    int FrameSizes(void* argument);
    int FrameIntervals(void* argument);
    int Streaming(v4l2::ScriptedDevice& device, unsigned long request, void* argument);
    int Controls(unsigned long request, void* argument);

    mutable std::mutex lock_;  // guards everything below
    std::condition_variable frameArrived_;
    std::vector<Format> formats_;
    std::vector<CameraControl> controls_;
    uint32_t pixelFormat_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t extraStride_ = 0;
    std::pair<uint32_t, uint32_t> interval_{0, 0};
    std::vector<Buffer> buffers_;
    std::deque<std::vector<uint8_t>> frames_;
    size_t delivered_ = 0;
    bool streaming_ = false;
    bool gone_ = false;
};

}  // namespace platform::camera
