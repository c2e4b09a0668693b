#pragma once
// The kernel's video device calls (open, ioctl, write, mmap, close) behind one interface, so the
// code that drives a V4L2 device can be tested against a scripted device where no hardware or
// driver module exists. The system implementation passes each call straight to the kernel;
// ScriptedV4l2Io (scripted_v4l2_io.h) answers from a script. Callers pass the kernel's own
// request codes and structures (linux/videodev2.h); both implementations are thread-safe.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::v4l2 {

// Capability bits and pixel formats callers and scripts name without the kernel header.
inline constexpr uint32_t kCapVideoCapture = 0x00000001;
inline constexpr uint32_t kCapVideoOutput = 0x00000002;
inline constexpr uint32_t kCapReadWrite = 0x01000000;
inline constexpr uint32_t kCapStreaming = 0x04000000;
inline constexpr uint32_t kCapDeviceCaps = 0x80000000;
constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
inline constexpr uint32_t kPixelFormatYuyv = FourCc('Y', 'U', 'Y', 'V');
// The four characters of a code ("YUYV"); bytes that are not printable show as '?'.
inline std::string FourCcText(uint32_t code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        text[size_t(i)] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

class IV4l2Io {
public:
    virtual ~IV4l2Io() = default;
    // The video device nodes ("/dev/video0", "/dev/video1", ...) in number order.
    virtual std::vector<std::string> ListDevices() = 0;
    // A descriptor, or -1 with errno set.
    virtual int Open(const std::string& path, int flags) = 0;
    // 0 or -1 with errno set; an interrupted call is repeated.
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    // Bytes written, or -1 with errno set.
    virtual ssize_t Write(int fd, const void* data, size_t bytes) = 0;
    // A shared read-write mapping of the device's buffer at offset; null when refused.
    virtual void* Map(int fd, size_t length, off_t offset) = 0;
    virtual void Unmap(void* address, size_t length) = 0;
    virtual int Close(int fd) = 0;
    // Waits up to timeoutMs until the device has a filled buffer to dequeue or wakeFd (an eventfd
    // the caller sets to end the wait early) is readable: kPollDevice and/or kPollWake, 0 on
    // time-out, -1 with errno set (ENODEV once the device reports an error or hang-up).
    virtual int Poll(int fd, int wakeFd, int timeoutMs) = 0;
};

inline constexpr int kPollDevice = 1;
inline constexpr int kPollWake = 2;

// The kernel itself.
std::shared_ptr<IV4l2Io> SystemIo();

}  // namespace platform::v4l2
