#include "platform/vcam/loopback_camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>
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

class LoopbackCamera final : public ControlValueCamera {
public:
    LoopbackCamera(std::shared_ptr<v4l2::IV4l2Io> io, int fd, const OutputFormat& format, SwsContext* converter)
        : io_(std::move(io)), fd_(fd), format_(format), converter_(converter), yuyv_(format.imageBytes, 0) {}
    ~LoopbackCamera() override {
        sws_freeContext(converter_);
        io_->Close(fd_);
    }

    bool GetOpenedFormats(uint32_t& mask) override {
        mask = VirtualCameraFormats[format_.row].bit;
        return true;
    }

    bool SetFrame(uint32_t property, const uint8_t* bytes, size_t count) override {
        if (!bytes || property != kFirstFrameProperty + uint32_t(format_.row) || count != FrameBytes(format_.row))
            return false;
        const int width = VirtualCameraFormats[format_.row].width;
        const int height = VirtualCameraFormats[format_.row].height;
        std::lock_guard<std::mutex> guard(lock_);
        // A negative stride reads the bottom-up frame top row first: flip and conversion in one pass.
        const uint8_t* source[1] = {bytes + size_t(height - 1) * size_t(width) * 3};
        const int sourceStride[1] = {-width * 3};
        uint8_t* target[1] = {yuyv_.data()};
        const int targetStride[1] = {format_.stride};
        sws_scale(converter_, source, sourceStride, 0, height, target, targetStride);
        return io_->Write(fd_, yuyv_.data(), yuyv_.size()) == ssize_t(yuyv_.size());
    }


private:
    std::shared_ptr<v4l2::IV4l2Io> io_;
    int fd_;
    OutputFormat format_;
    std::mutex lock_;  // guards the converter and the YUYV buffer
    SwsContext* converter_;
    std::vector<uint8_t> yuyv_;
};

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

}  // namespace

std::shared_ptr<IVirtualCamera> LoopbackCameraDriver::FindByName(const std::string& name) {
    for (const std::string& path : io_->ListDevices()) {
        const int fd = io_->Open(path, O_RDWR | O_NONBLOCK);
        if (fd < 0) continue;
        if (IsLoopbackOutput(*io_, fd, name)) {
            if (const auto format = ChooseFormat(*io_, fd)) {
                if (SwsContext* converter = MakeConverter(format->row))
                    return std::make_shared<LoopbackCamera>(io_, fd, *format, converter);
            }
        }
        io_->Close(fd);
    }
    return nullptr;
}

}  // namespace platform::vcam
