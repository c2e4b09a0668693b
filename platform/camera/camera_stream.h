#pragma once
// One webcam opened for capture: its format and frame interval, and mmap streaming. The opener
// sets the format, then Start maps the driver's buffers and starts streaming; the read thread
// then calls Next in a loop, which waits on the device and a wake descriptor together, so a stop
// request ends the wait at once. Not thread-safe: after Start only the read thread uses it, and
// Close comes after that thread has ended.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/v4l2/v4l2_io.h"

namespace platform::camera {

struct StreamFormat {
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;     // bytes per line of the first plane (0 for compressed formats)
    uint32_t imageSize = 0;  // bytes of a full picture
};

class CameraStream {
public:
    enum class Result { kFrame, kTimeout, kWoken, kGone };

    explicit CameraStream(std::shared_ptr<v4l2::IV4l2Io> io) : io_(std::move(io)) {}
    ~CameraStream() { Close(); }
    CameraStream(const CameraStream&) = delete;
    CameraStream& operator=(const CameraStream&) = delete;

    // 0, or the errno of the open (EACCES when the user may not use the camera).
    int Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // S_FMT of a single-planar capture format; the driver may adjust it (read it back with GetFormat).
    bool SetFormat(uint32_t pixelFormat, uint32_t width, uint32_t height);
    bool GetFormat(StreamFormat& format);
    // S_PARM: the time per frame, numerator / denominator seconds.
    bool SetFrameInterval(uint32_t numerator, uint32_t denominator);
    // 0, or an errno: maps the driver's buffers, queues them and starts streaming.
    int Start();

    // Waits up to timeoutMs for a filled buffer or for wakeFd. On kFrame, `use` gets the
    // buffer's bytes (the length the driver filled) and the buffer goes back to the driver.
    // kGone: the device failed or vanished; nothing more will come.
    template <typename Use>
    Result Next(int wakeFd, int timeoutMs, Use&& use) {
        const Result result = Wait(wakeFd, timeoutMs);
        if (result != Result::kFrame) return result;
        const int index = Dequeue();
        if (index == kNoBuffer) return Result::kTimeout;
        if (index < 0) return Result::kGone;
        use(static_cast<const uint8_t*>(buffers_[size_t(index)].address), filled_);
        return Requeue(index) ? Result::kFrame : Result::kGone;
    }

    // Stops streaming, unmaps the buffers and closes the device.
    void Close();

private:
    static constexpr int kNoBuffer = -2;
    struct Buffer {
        void* address = nullptr;
        size_t length = 0;
    };
    Result Wait(int wakeFd, int timeoutMs);
    // A buffer's index; kNoBuffer when none is ready; -1 when the device failed.
    int Dequeue();
    bool Requeue(int index);
    void ReleaseBuffers();

    std::shared_ptr<v4l2::IV4l2Io> io_;
    int fd_ = -1;
    bool streaming_ = false;
    std::vector<Buffer> buffers_;
    size_t filled_ = 0;
};

}  // namespace platform::camera
