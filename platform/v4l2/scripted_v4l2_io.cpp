/*
 * Plays video devices from memory behind the calls a program would make to the kernel. AddDevice
 * appends to a list, Open ties a new descriptor number to an index in that list, and the calls
 * that take a descriptor find their device again through DeviceOf. One mutex guards the list, the
 * descriptors, the call log and the recorded writes, so tests may inspect them while another
 * thread uses the devices. Failing requests answer as system calls do, with -1 and errno.
 */
#include "platform/v4l2/scripted_v4l2_io.h"

#include <errno.h>
#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::v4l2 {

namespace {

// Copies at most size - 1 bytes over a zeroed field, so the text is cut if need be and still ends
// in a zero. In a 16-byte field "v4l2 loopback" takes 13 bytes and three zeros follow. The size
// must be at least 1.
void CopyText(uint8_t* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

bool SinglePlanar(uint32_t type) { return type == V4L2_BUF_TYPE_VIDEO_OUTPUT || type == V4L2_BUF_TYPE_VIDEO_CAPTURE; }

uint32_t BytesPerPixel(uint32_t pixelFormat) { return pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 3; }

std::string RequestText(const std::string& path, unsigned long request) {
    char text[64];
    std::snprintf(text, sizeof text, "ioctl %s 0x%lx", path.c_str(), request);
    return text;
}

}  // namespace

void ScriptedV4l2Io::AddDevice(ScriptedDevice device) {
    std::lock_guard<std::mutex> guard(lock_);
    // Growing the list may move its elements, which is why open_ holds indexes, not pointers.
    // Devices are never removed, so an index stays right.
    devices_.push_back(std::move(device));
}

void ScriptedV4l2Io::Vanish(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    for (ScriptedDevice& device : devices_)
        if (device.path == path) device.vanished = true;
}

std::vector<std::string> ScriptedV4l2Io::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::vector<std::vector<uint8_t>> ScriptedV4l2Io::Writes(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = writes_.find(path);
    return found == writes_.end() ? std::vector<std::vector<uint8_t>>{} : found->second;
}

// Searches from the back because a vanished device stays in the list beside a newer one of the
// same path. An unknown path gives a default device with an empty path.
ScriptedDevice ScriptedV4l2Io::Device(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto device = devices_.rbegin(); device != devices_.rend(); ++device)
        if (device->path == path) return *device;
    return {};
}

size_t ScriptedV4l2Io::OpenDescriptors() const {
    std::lock_guard<std::mutex> guard(lock_);
    return open_.size();
}

std::vector<std::string> ScriptedV4l2Io::ListDevices() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> paths;
    for (const ScriptedDevice& device : devices_)
        if (!device.vanished) paths.push_back(device.path);
    return paths;
}

int ScriptedV4l2Io::Fail(int error) {
    errno = error;
    return -1;
}

// The caller must hold lock_ and use the pointer only while holding it, since AddDevice may move
// the devices.
ScriptedDevice* ScriptedV4l2Io::DeviceOf(int fd) {
    const auto found = open_.find(fd);
    if (found == open_.end()) {
        errno = EBADF;
        return nullptr;
    }
    return &devices_[found->second];
}

int ScriptedV4l2Io::Open(const std::string& path, int) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back("open " + path);
    for (size_t i = 0; i < devices_.size(); ++i) {
        // Passing over vanished entries lets a device added again under the same path be opened.
        if (devices_[i].path != path || devices_[i].vanished) continue;
        if (devices_[i].openError) return Fail(devices_[i].openError);
        open_[nextFd_] = i;
        // Numbers only count up, so a closed descriptor is not reused and later fails with EBADF.
        return nextFd_++;
    }
    return Fail(ENOENT);
}

int ScriptedV4l2Io::Ioctl(int fd, unsigned long request, void* argument) {
    std::lock_guard<std::mutex> guard(lock_);
    ScriptedDevice* device = DeviceOf(fd);
    if (!device) return -1;
    const std::string& path = device->path;
    if (device->vanished) {
        calls_.push_back(RequestText(path, request));
        return Fail(ENODEV);
    }
    if (device->requests) {
        // The device's own answers come first and can override the requests handled below. They
        // run under lock_, which is not recursive, so they must not call back into this object.
        const int answer = device->requests->Ioctl(*device, request, argument);
        if (answer != ScriptedRequests::kNotHandled) {
            // Logging allocates and may change errno, so the handler's value is kept across it.
            const int error = errno;
            calls_.push_back(RequestText(path, request));
            errno = error;
            return answer;
        }
    }
    if (request == VIDIOC_QUERYCAP) {
        calls_.push_back("QUERYCAP " + path);
        auto* caps = static_cast<v4l2_capability*>(argument);
        std::memset(caps, 0, sizeof *caps);
        CopyText(caps->driver, sizeof caps->driver, device->driver);
        CopyText(caps->card, sizeof caps->card, device->card);
        CopyText(caps->bus_info, sizeof caps->bus_info, "platform:scripted");
        caps->device_caps = device->deviceCaps;
        // This flag tells the caller that device_caps is filled in.
        caps->capabilities = device->deviceCaps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    if (request == VIDIOC_G_FMT || request == VIDIOC_S_FMT) {
        auto* format = static_cast<v4l2_format*>(argument);
        const bool set = request == VIDIOC_S_FMT;
        if (set) {
            char size[32];
            std::snprintf(size, sizeof size, " %ux%u ", format->fmt.pix.width, format->fmt.pix.height);
            calls_.push_back("S_FMT " + path + size + FourCcText(format->fmt.pix.pixelformat));
        } else {
            calls_.push_back("G_FMT " + path);
        }
        if (!SinglePlanar(format->type)) return Fail(EINVAL);
        if (set && device->setFormatError) return Fail(device->setFormatError);
        if (set) {
            device->width = format->fmt.pix.width;
            device->height = format->fmt.pix.height;
            device->pixelFormat = format->fmt.pix.pixelformat;
        }
        // The answer is written over the question, so the type is saved before the structure is
        // cleared.
        const uint32_t type = format->type;
        std::memset(format, 0, sizeof *format);
        format->type = type;
        v4l2_pix_format& pix = format->fmt.pix;
        pix.width = device->width;
        pix.height = device->height;
        pix.pixelformat = device->pixelFormat;
        pix.field = V4L2_FIELD_NONE;
        // After S_FMT 1280x720 YUYV a line is 1280 * 2 = 2560 bytes and the image 2560 * 720 =
        // 1843200.
        pix.bytesperline = device->width * BytesPerPixel(device->pixelFormat);
        pix.sizeimage = pix.bytesperline * device->height;
        pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
        return 0;
    }
    // A device without the output capability falls through to ENOTTY.
    if ((request == VIDIOC_STREAMON || request == VIDIOC_STREAMOFF) && (device->deviceCaps & kCapVideoOutput)) {
        const bool on = request == VIDIOC_STREAMON;
        calls_.push_back((on ? "STREAMON " : "STREAMOFF ") + path);
        if (*static_cast<const int*>(argument) != V4L2_BUF_TYPE_VIDEO_OUTPUT) return Fail(EINVAL);
        device->streaming = on;
        return 0;
    }
    calls_.push_back(RequestText(path, request));
    return Fail(ENOTTY);
}

ssize_t ScriptedV4l2Io::Write(int fd, const void* data, size_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    ScriptedDevice* device = DeviceOf(fd);
    if (!device) return -1;
    calls_.push_back("write " + device->path + " " + std::to_string(bytes));
    if (device->vanished) return Fail(ENODEV);
    if (device->writeError) return Fail(device->writeError);
    const auto* begin = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller may reuse its buffer. Writes are kept by path, so a
    // device added again continues the list of the vanished one.
    writes_[device->path].emplace_back(begin, begin + bytes);
    return static_cast<ssize_t>(bytes);
}

void* ScriptedV4l2Io::Map(int fd, size_t length, off_t offset) {
    std::lock_guard<std::mutex> guard(lock_);
    ScriptedDevice* device = DeviceOf(fd);
    // The range may end exactly at the end of the memory: with 4096 bytes, offset 1024 and length
    // 3072 pass, length 3073 does not.
    if (!device || device->vanished || offset < 0 || size_t(offset) + length > device->memory.size()) return nullptr;
    calls_.push_back("mmap " + device->path + " " + std::to_string(length) + " at " + std::to_string(offset));
    return device->memory.data() + offset;
}

void ScriptedV4l2Io::Unmap(void*, size_t length) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back("munmap " + std::to_string(length));
}

int ScriptedV4l2Io::Close(int fd) {
    std::lock_guard<std::mutex> guard(lock_);
    ScriptedDevice* device = DeviceOf(fd);
    if (!device) return -1;
    calls_.push_back("close " + device->path);
    open_.erase(fd);
    return 0;
}

int ScriptedV4l2Io::Poll(int fd, int wakeFd, int timeoutMs) {
    // The copy keeps the handler alive while the wait runs without lock_, so other threads can go
    // on using the devices meanwhile.
    std::shared_ptr<ScriptedRequests> requests;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ScriptedDevice* device = DeviceOf(fd);
        if (!device) return -1;
        if (device->vanished) return Fail(ENODEV);
        requests = device->requests;
    }
    if (requests) return requests->Poll(wakeFd, timeoutMs);
    // The device's descriptor is only a number of this class, so the kernel is asked about wakeFd
    // alone.
    pollfd wake{wakeFd, POLLIN, 0};
    const int ready = ::poll(&wake, 1, timeoutMs);
    return ready > 0 ? kPollWake : 0;
}

}  // namespace platform::v4l2
