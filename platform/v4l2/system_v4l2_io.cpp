/*
 * Passes video device calls to the kernel and settles details that callers would otherwise handle
 * themselves: interrupted calls, the failure value of a mapping and the error flags of a wait. A
 * caller lists the nodes, opens one and hands its descriptor to the other calls. The object has no
 * fields, so one shared instance serves the whole process.
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/v4l2/v4l2_io.h"

namespace platform::v4l2 {

// The header spells out these values itself, so a mismatch with the kernel's stops the build.
static_assert(kCapVideoCapture == V4L2_CAP_VIDEO_CAPTURE && kCapVideoOutput == V4L2_CAP_VIDEO_OUTPUT &&
              kCapReadWrite == V4L2_CAP_READWRITE && kCapStreaming == V4L2_CAP_STREAMING &&
              kCapDeviceCaps == V4L2_CAP_DEVICE_CAPS && kPixelFormatYuyv == V4L2_PIX_FMT_YUYV);

namespace {

class SystemV4l2Io final : public IV4l2Io {
public:
    std::vector<std::string> ListDevices() override {
        // Sorting by the parsed number puts video2 before video10, which sorting by path would
        // reverse.
        std::vector<std::pair<unsigned, std::string>> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("video", 0) != 0) continue;
            unsigned number = 0;
            const char* digits = name.c_str() + 5;
            const char* end = name.c_str() + name.size();
            const auto parsed = std::from_chars(digits, end, number);
            // Only digits may follow the prefix: video, video1x and a number too large for
            // unsigned are skipped.
            if (digits == end || parsed.ec != std::errc() || parsed.ptr != end) continue;
            found.emplace_back(number, entry.path().string());
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> paths;
        for (auto& [number, path] : found) paths.push_back(std::move(path));
        return paths;
    }
    int Open(const std::string& path, int flags) override { return ::open(path.c_str(), flags | O_CLOEXEC); }
    int Ioctl(int fd, unsigned long request, void* argument) override {
        int result;
        do result = ::ioctl(fd, request, argument);
        while (result == -1 && errno == EINTR);
        return result;
    }
    ssize_t Write(int fd, const void* data, size_t bytes) override {
        ssize_t result;
        // A short count goes back as it is, so the caller must compare it with bytes.
        do result = ::write(fd, data, bytes);
        while (result == -1 && errno == EINTR);
        return result;
    }
    void* Map(int fd, size_t length, off_t offset) override {
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
        return address == MAP_FAILED ? nullptr : address;
    }
    void Unmap(void* address, size_t length) override { ::munmap(address, length); }
    int Close(int fd) override { return ::close(fd); }
    int Poll(int fd, int wakeFd, int timeoutMs) override {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        // An interrupted wait is not repeated, so 0 does not prove that timeoutMs has passed.
        if (ready < 0) return errno == EINTR ? 0 : -1;
        // Tested before POLLIN, so a device reporting a hang-up along with data counts as gone.
        // The successful poll set no errno, hence the assignment.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            errno = ENODEV;
            return -1;
        }
        return (fds[0].revents & POLLIN ? kPollDevice : 0) | (fds[1].revents & POLLIN ? kPollWake : 0);
    }
};

}  // namespace

std::shared_ptr<IV4l2Io> SystemIo() {
    static const std::shared_ptr<IV4l2Io> io = std::make_shared<SystemV4l2Io>();
    return io;
}

}  // namespace platform::v4l2
