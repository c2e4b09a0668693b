#include "platform/vcam/loopback_camera.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/vcam/virtual_camera_formats.h"

namespace platform::vcam {

namespace {

constexpr int kDefaultRow = FormatRowOfSize(1280, 720);

std::string FieldText(const uint8_t* field, size_t size) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

bool IsLoopbackOutput(v4l2::IV4l2Io& io, int fd, const std::string& name) {
    v4l2_capability caps{};
    if (io.Ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0) return false;
    const uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return FieldText(caps.card, sizeof caps.card) == name &&
           FieldText(caps.driver, sizeof caps.driver) == kLoopbackDriver && (deviceCaps & V4L2_CAP_VIDEO_OUTPUT);
}

// The device's output format as it will be written: one of the 18 sizes, YUYV.
struct OutputFormat {
    int row = -1;
    int stride = 0;          // bytes per YUYV row
    size_t imageBytes = 0;   // bytes per written frame
};

std::optional<OutputFormat> Usable(const v4l2_pix_format& pix) {
    const int row = FormatRowOfSize(pix.width, pix.height);
    if (row < 0 || pix.pixelformat != V4L2_PIX_FMT_YUYV) return std::nullopt;
    OutputFormat format;
    format.row = row;
    format.stride = std::max<int>(int(pix.bytesperline), int(pix.width) * 2);
    format.imageBytes = std::max<size_t>(pix.sizeimage, size_t(format.stride) * pix.height);
    return format;
}

// Keeps a configured format of one of the 18 sizes, else sets 1280x720; always YUYV.
std::optional<OutputFormat> ChooseFormat(v4l2::IV4l2Io& io, int fd) {
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    int row = -1;
    if (io.Ioctl(fd, VIDIOC_G_FMT, &current) == 0) {
        if (auto kept = Usable(current.fmt.pix)) return kept;
        row = FormatRowOfSize(current.fmt.pix.width, current.fmt.pix.height);
    }
    if (row < 0) row = kDefaultRow;
    v4l2_format wanted{};
    wanted.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    v4l2_pix_format& pix = wanted.fmt.pix;
    pix.width = uint32_t(VirtualCameraFormats[row].width);
    pix.height = uint32_t(VirtualCameraFormats[row].height);
    pix.pixelformat = V4L2_PIX_FMT_YUYV;
    pix.field = V4L2_FIELD_NONE;
    pix.bytesperline = pix.width * 2;
    pix.sizeimage = pix.bytesperline * pix.height;
    pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
    pix.quantization = V4L2_QUANTIZATION_LIM_RANGE;
    if (io.Ioctl(fd, VIDIOC_S_FMT, &wanted) != 0) return std::nullopt;
    // The driver may have adjusted the request; only the exact size is of use.
    return Usable(wanted.fmt.pix);
}

SwsContext* MakeConverter(int row) {
    const int width = VirtualCameraFormats[row].width;
    const int height = VirtualCameraFormats[row].height;
    SwsContext* converter = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUYV422,
                                           SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!converter) return nullptr;
    // BT.601 coefficients, full-range BGR in, studio-range YUV out.
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(converter, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    return converter;
}

// One bound device: its descriptor, its format and the converter to it. It stops the output's
// streaming and closes the descriptor when it goes.
class BoundDevice {
public:
    BoundDevice(std::shared_ptr<v4l2::IV4l2Io> io, int fd, const OutputFormat& format, SwsContext* converter)
        : io_(std::move(io)), fd_(fd), format_(format), converter_(converter), yuyv_(format.imageBytes, 0) {}
    ~BoundDevice() {
        if (streaming_) Stream(VIDIOC_STREAMOFF);
        sws_freeContext(converter_);
        io_->Close(fd_);
    }
    BoundDevice(const BoundDevice&) = delete;
    BoundDevice& operator=(const BoundDevice&) = delete;

    int Row() const { return format_.row; }

    // Writes one bottom-up BGR frame of the bound size, streaming first when not yet; 0, or the
    // errno of the refusal.
    int Write(const uint8_t* bytes) {
        if (!streaming_) {
            if (const int error = Stream(VIDIOC_STREAMON)) return error;
            streaming_ = true;
        }
        const int width = VirtualCameraFormats[format_.row].width;
        const int height = VirtualCameraFormats[format_.row].height;
        // A negative stride reads the bottom-up frame top row first: flip and conversion in one pass.
        const uint8_t* source[1] = {bytes + size_t(height - 1) * size_t(width) * 3};
        const int sourceStride[1] = {-width * 3};
        uint8_t* target[1] = {yuyv_.data()};
        const int targetStride[1] = {format_.stride};
        sws_scale(converter_, source, sourceStride, 0, height, target, targetStride);
        const ssize_t written = io_->Write(fd_, yuyv_.data(), yuyv_.size());
        if (written == ssize_t(yuyv_.size())) return 0;
        return written < 0 ? errno : EIO;
    }

    // The device is gone: there is no streaming left to stop.
    void Vanished() { streaming_ = false; }

private:
    int Stream(unsigned long request) {
        int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        return io_->Ioctl(fd_, request, &type) == 0 ? 0 : errno;
    }

    std::shared_ptr<v4l2::IV4l2Io> io_;
    int fd_;
    OutputFormat format_;
    SwsContext* converter_;
    std::vector<uint8_t> yuyv_;
    bool streaming_ = false;
};

// The first device that passes IsLoopbackOutput and takes a usable format; null when none does.
std::unique_ptr<BoundDevice> Bind(const std::shared_ptr<v4l2::IV4l2Io>& io, const std::string& name) {
    for (const std::string& path : io->ListDevices()) {
        const int fd = io->Open(path, O_RDWR | O_NONBLOCK);
        if (fd < 0) continue;
        if (IsLoopbackOutput(*io, fd, name)) {
            if (const auto format = ChooseFormat(*io, fd)) {
                if (SwsContext* converter = MakeConverter(format->row))
                    return std::make_unique<BoundDevice>(io, fd, *format, converter);
            }
        }
        io->Close(fd);
    }
    return nullptr;
}

class LoopbackCamera final : public ControlValueCamera {
public:
    LoopbackCamera(std::shared_ptr<v4l2::IV4l2Io> io, std::string name, sys::IClock& clock,
                   std::unique_ptr<BoundDevice> device)
        : io_(std::move(io)), name_(std::move(name)), clock_(clock), device_(std::move(device)) {}

    bool GetOpenedFormats(uint32_t& mask) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (!device_) LookAgainWhenDue();
        mask = device_ ? VirtualCameraFormats[device_->Row()].bit : 0;
        return true;
    }

    bool SetFrame(uint32_t property, const uint8_t* bytes, size_t count) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (!device_ || !bytes || property != kFirstFrameProperty + uint32_t(device_->Row()) ||
            count != FrameBytes(device_->Row()))
            return false;
        const int error = device_->Write(bytes);
        if (error == ENODEV) LetGo();
        return error == 0;
    }

    bool DevicePresent() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return device_ != nullptr;
    }

private:
    void LetGo() {
        device_->Vanished();
        device_.reset();
        searchedMs_ = clock_.TickMs();
    }

    void LookAgainWhenDue() {
        if (clock_.TickMs() - searchedMs_ < kVanishedDeviceBackOffMs) return;
        device_ = Bind(io_, name_);
        searchedMs_ = clock_.TickMs();
    }

    std::shared_ptr<v4l2::IV4l2Io> io_;
    const std::string name_;
    sys::IClock& clock_;
    mutable std::mutex lock_;  // guards everything below
    std::unique_ptr<BoundDevice> device_;  // null while the device is gone
    uint32_t searchedMs_ = 0;              // when it vanished or was last looked for
};

}  // namespace

std::shared_ptr<IVirtualCamera> LoopbackCameraDriver::FindByName(const std::string& name) {
    std::unique_ptr<BoundDevice> device = Bind(io_, name);
    if (!device) return nullptr;
    return std::make_shared<LoopbackCamera>(io_, name, clock_, std::move(device));
}

}  // namespace platform::vcam
