/*
 * Checks one camera buffer against the bytes its pixel format, size and stride call for, then
 * converts or repacks it into the member buffer, or hands it back untouched. Raw formats are
 * measured before a byte is read; JPEG data has no fixed length, so the decoder's result decides.
 * The returned pointer refers to the member buffer or to the caller's data, so it must be used
 * before the next conversion and while that data lives.
 */
#include "video/sources/webcam_picture.h"

#include <cstring>

#include "platform/camera/camera_modes.h"
#include "platform/gfx/convert.h"
#include "video/compositor/layer.h"

namespace vcapture {

namespace {

namespace cam = platform::camera;

// Larger sides are not believed (and keep every size computation far from overflow).
constexpr uint32_t kMaxSide = 16384;

// The stride the buffer is read at: the driver's, unless it is shorter than a row.
size_t StrideOf(const cam::StreamFormat& format, size_t rowBytes) {
    // A stride of 0 also lands here: 640 pixels of YUYV are then read at 1280 bytes a row.
    return format.stride >= rowBytes ? format.stride : rowBytes;
}

}  // namespace

// Keep in step with the switch in Convert: the webcam source picks capture modes by this answer.
bool WebcamPicture::Converts(uint32_t pixelFormat) {
    switch (pixelFormat) {
    case cam::kFormatNv12:
    case cam::kFormatYuyv:
    case cam::kFormatI420:
    case cam::kFormatBgr24:
    case cam::kFormatMjpeg:
    case cam::kFormatJpeg: return true;
    default: return false;
    }
}

platform::gfx::ImageView WebcamPicture::Buffer(int width, int height) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // Resizing may move the storage, so Convert takes the data pointer only after this call.
    if (picture_.size() != bytes) picture_.assign(bytes, 0);
    return {picture_.data(), width, height, ptrdiff_t(width) * 4};
}

WebcamPicture::Picture WebcamPicture::Convert(const cam::StreamFormat& format, const uint8_t* data, size_t bytes) {
    const uint32_t w = format.width;
    const uint32_t h = format.height;
    // Zero sides must go first: the unsigned h - 1 below would wrap.
    if (!data || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return {};
    const int width = int(w);
    const int height = int(h);
    // Rounded up, so an odd last row or column keeps its chroma: 5 rows need 3.
    const size_t chromaRows = (h + 1) / 2;
    const size_t chromaWidth = (w + 1) / 2;
    switch (format.pixelFormat) {
    case cam::kFormatNv12: {
        const size_t stride = StrideOf(format, w);
        // At 640x480 with stride 640: 307200 luma bytes, and 460800 in all.
        const size_t lumaBytes = stride * h;
        // The last chroma row is read up to its last Cb Cr pair.
        if (bytes < lumaBytes + stride * (chromaRows - 1) + 2 * chromaWidth) return {};
        platform::gfx::Nv12ToBgra(data, ptrdiff_t(stride), data + lumaBytes, ptrdiff_t(stride), width, height,
                                  Buffer(width, height));
        return {picture_.data(), kPixelBgra32};
    }
    case cam::kFormatI420: {
        const size_t stride = StrideOf(format, w);
        const size_t chromaStride = (stride + 1) / 2;
        const size_t u = stride * h;
        const size_t v = u + chromaStride * chromaRows;
        if (bytes < v + chromaStride * (chromaRows - 1) + chromaWidth) return {};
        platform::gfx::I420ToBgra(data, ptrdiff_t(stride), data + u, ptrdiff_t(chromaStride), data + v,
                                  ptrdiff_t(chromaStride), width, height, Buffer(width, height));
        return {picture_.data(), kPixelBgra32};
    }
    case cam::kFormatYuyv: {
        const size_t stride = StrideOf(format, size_t(w) * 2);
        // Two pixels share 4 bytes, so a 5-pixel last row needs 12 bytes, not 10.
        if (bytes < stride * (h - 1) + 4 * chromaWidth) return {};
        platform::gfx::Yuy2ToBgra(data, ptrdiff_t(stride), width, height, Buffer(width, height));
        return {picture_.data(), kPixelBgra32};
    }
    case cam::kFormatBgr24: {
        const size_t row = size_t(w) * 3;
        const size_t stride = StrideOf(format, row);
        if (bytes < stride * (h - 1) + row) return {};
        if (stride == row) return {data, kPixelBgr24};  // V4L2 rows run top-down: sent as they are
        const size_t packed = row * h;
        // Grows only; rows are then copied without their padding.
        if (picture_.size() < packed) picture_.resize(packed);
        for (uint32_t y = 0; y < h; ++y) std::memcpy(picture_.data() + row * y, data + stride * y, row);
        return {picture_.data(), kPixelBgr24};
    }
    case cam::kFormatMjpeg:
    case cam::kFormatJpeg:
        if (!jpeg_.DecodeBgra(data, bytes, Buffer(width, height))) return {};
        return {picture_.data(), kPixelBgra32};
    default: return {};  // never read as another format
    }
}

}  // namespace vcapture
