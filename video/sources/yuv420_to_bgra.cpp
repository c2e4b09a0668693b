#include "video/sources/yuv420_to_bgra.h"

#include <opencv2/imgproc/hal/hal.hpp>

#include "platform/gfx/convert.h"
#include "platform/gfx/parallel.h"

namespace vcapture {

namespace {

// The sample as 8 bits: as it is, or a 10-bit one without its two lowest bits.
template <typename Sample>
inline uint8_t Eight(Sample sample) {
    if constexpr (sizeof(Sample) == 1)
        return sample;
    else
        return uint8_t(sample >> 2);
}

template <typename Sample>
void Interleave(const uint8_t* const planes[3], const int strides[3], int chromaWidth, int chromaHeight,
                uint8_t* chroma) {
    platform::gfx::ParallelRows(chromaHeight, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* cb = reinterpret_cast<const Sample*>(planes[1] + ptrdiff_t(y) * strides[1]);
            const auto* cr = reinterpret_cast<const Sample*>(planes[2] + ptrdiff_t(y) * strides[2]);
            uint8_t* to = chroma + ptrdiff_t(y) * chromaWidth * 2;
            for (int x = 0; x < chromaWidth; ++x) {
                to[2 * x] = Eight(cb[x]);
                to[2 * x + 1] = Eight(cr[x]);
            }
        }
    });
}

void ReduceLuma(const uint8_t* luma, int stride, int width, int height, uint8_t* to) {
    platform::gfx::ParallelRows(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* from = reinterpret_cast<const uint16_t*>(luma + ptrdiff_t(y) * stride);
            uint8_t* row = to + ptrdiff_t(y) * width;
            for (int x = 0; x < width; ++x) row[x] = Eight(from[x]);
        }
    });
}

}  // namespace

// The chroma planes are interleaved into one (as NV12 has them), which lets the vectorised
// two-plane conversion of OpenCV do the arithmetic; luma is read in place when it has 8 bits.
void Yuv420ToBgra::Convert(const uint8_t* const planes[3], const int strides[3], int width, int height,
                           SampleDepth depth, uint8_t* bgra) {
    if (width <= 0 || height <= 0) return;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const size_t chromaBytes = size_t(chromaWidth) * 2 * chromaHeight;
    const size_t lumaBytes = depth == SampleDepth::k8Bit ? 0 : size_t(width) * height;
    scratch_.resize(lumaBytes + chromaBytes);
    uint8_t* chroma = scratch_.data() + lumaBytes;
    const uint8_t* luma = planes[0];
    size_t lumaStride = size_t(strides[0]);
    if (depth == SampleDepth::k8Bit) {
        Interleave<uint8_t>(planes, strides, chromaWidth, chromaHeight, chroma);
    } else {
        ReduceLuma(planes[0], strides[0], width, height, scratch_.data());
        Interleave<uint16_t>(planes, strides, chromaWidth, chromaHeight, chroma);
        luma = scratch_.data();
        lumaStride = size_t(width);
    }
    const size_t chromaStride = size_t(chromaWidth) * 2;
    // OpenCV's conversion wants whole chroma pairs; odd sizes take the plain one.
    if (width % 2 == 0 && height % 2 == 0) {
        cv::hal::cvtTwoPlaneYUVtoBGR(luma, lumaStride, chroma, chromaStride, bgra, size_t(width) * 4, width, height, 4,
                                     false, 0);
        return;
    }
    platform::gfx::Nv12ToBgra(luma, ptrdiff_t(lumaStride), chroma, ptrdiff_t(chromaStride), width, height,
                              {bgra, width, height, ptrdiff_t(width) * 4});
}

}  // namespace vcapture
