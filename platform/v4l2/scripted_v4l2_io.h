#pragma once
// A scripted stand-in for the kernel's video devices, for tests on machines without cameras or
// driver modules. Each scripted device answers VIDIOC_QUERYCAP, VIDIOC_G_FMT and VIDIOC_S_FMT
// of its single-planar output or capture format from its script, keeps what it was set to, and
// records every write; an output device also takes VIDIOC_STREAMON and VIDIOC_STREAMOFF of its
// output. Other requests fail with ENOTTY unless the device has a ScriptedRequests that answers
// them (a capture device: platform/camera/scripted_camera.h). Every call is logged in order. A
// device can vanish, as one whose module went: every later call on it fails with ENODEV.
#include <map>
#include <mutex>

#include "platform/v4l2/v4l2_io.h"

namespace platform::v4l2 {

struct ScriptedDevice;

// Answers a scripted device's requests beyond those the seam knows.
class ScriptedRequests {
public:
    static constexpr int kNotHandled = 1;
    virtual ~ScriptedRequests() = default;
    // Called under the seam's lock before the seam answers: 0, -1 with errno set, or kNotHandled.
    virtual int Ioctl(ScriptedDevice& device, unsigned long request, void* argument) = 0;
    // IV4l2Io::Poll of the device; called without the seam's lock.
    virtual int Poll(int wakeFd, int timeoutMs) = 0;
};

struct ScriptedDevice {
    std::string path;                  // "/dev/video0"
    std::string driver = "v4l2 loopback";
    std::string card;
    uint32_t deviceCaps = kCapVideoOutput | kCapReadWrite | kCapStreaming;
    // The format the device reports until one is set (0 x 0 and 0 = none configured).
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelFormat = 0;
    int openError = 0;       // errno Open fails with; 0 opens
    int setFormatError = 0;  // errno VIDIOC_S_FMT fails with; 0 accepts the format
    int writeError = 0;      // errno Write fails with; 0 takes the bytes
    std::vector<uint8_t> memory;  // what Map hands out, offset 0 = first byte
    std::shared_ptr<ScriptedRequests> requests;  // null: the requests above only
    bool streaming = false;  // the output streams (VIDIOC_STREAMON)
    bool vanished = false;   // set by ScriptedV4l2Io::Vanish
};

class ScriptedV4l2Io final : public IV4l2Io {
public:
    // A device added with the path of a vanished one is a new device under that path.
    void AddDevice(ScriptedDevice device);
    // The device leaves the list; opening its path fails with ENOENT, and every call on a
    // descriptor still open to it but Close fails with ENODEV.
    void Vanish(const std::string& path);
    // One line per call, in order: "open /dev/video1", "QUERYCAP /dev/video1",
    // "G_FMT /dev/video1", "S_FMT /dev/video1 1280x720 YUYV", "STREAMON /dev/video1",
    // "write /dev/video1 1843200", "STREAMOFF /dev/video1", "close /dev/video1"; requests the
    // script does not know: "ioctl /dev/video1 0x...".
    std::vector<std::string> Calls() const;
    // The bytes of each write to the device, oldest first.
    std::vector<std::vector<uint8_t>> Writes(const std::string& path) const;
    // The device as it is now (its format after VIDIOC_S_FMT); the one added last of a path.
    ScriptedDevice Device(const std::string& path) const;
    size_t OpenDescriptors() const;

    std::vector<std::string> ListDevices() override;
    int Open(const std::string& path, int flags) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    ssize_t Write(int fd, const void* data, size_t bytes) override;
    void* Map(int fd, size_t length, off_t offset) override;
    void Unmap(void* address, size_t length) override;
    int Close(int fd) override;
    // Without ScriptedRequests the device never has a buffer ready: only the wake descriptor ends
    // the wait early.
    int Poll(int fd, int wakeFd, int timeoutMs) override;

private:
    // The device behind an open descriptor; null (errno EBADF) when it is not open.
    ScriptedDevice* DeviceOf(int fd);
    int Fail(int error);

    mutable std::mutex lock_;  // guards everything below
    std::vector<ScriptedDevice> devices_;
    std::map<int, size_t> open_;  // descriptor -> index in devices_
    int nextFd_ = 100;
    std::vector<std::string> calls_;
    std::map<std::string, std::vector<std::vector<uint8_t>>> writes_;
};

}  // namespace platform::v4l2
