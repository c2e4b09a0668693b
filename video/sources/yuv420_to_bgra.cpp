#include "video/sources/yuv420_to_bgra.h"

#include <algorithm>

#include <opencv2/core.hpp>

namespace vcapture {

namespace {

// BT.601 studio range in 16.16 fixed point.
constexpr int kY = 76309;       // 1.164
constexpr int kVtoR = 104597;   // 1.596
constexpr int kUtoG = 25675;    // 0.391
constexpr int kVtoG = 53279;    // 0.813
constexpr int kUtoB = 132201;   // 2.018
constexpr int kRound = 1 << 15;

inline uint8_t Clamp(int value) { return uint8_t(std::clamp(value >> 16, 0, 255)); }

template <typename Sample>
inline int Eight(const Sample* row, int x) {
    if constexpr (sizeof(Sample) == 1)
        return row[x];
    else
        return row[x] >> 2;
}

template <typename Sample>
void ConvertRows(const uint8_t* const planes[3], const int strides[3], int width, int rowBegin, int rowEnd,
                 uint8_t* bgra) {
    for (int y = rowBegin; y < rowEnd; ++y) {
        const auto* luma = reinterpret_cast<const Sample*>(planes[0] + ptrdiff_t(y) * strides[0]);
        const auto* cb = reinterpret_cast<const Sample*>(planes[1] + ptrdiff_t(y / 2) * strides[1]);
        const auto* cr = reinterpret_cast<const Sample*>(planes[2] + ptrdiff_t(y / 2) * strides[2]);
        uint8_t* out = bgra + ptrdiff_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const int u = Eight(cb, x / 2) - 128;
            const int v = Eight(cr, x / 2) - 128;
            const int l = (Eight(luma, x) - 16) * kY + kRound;
            out[0] = Clamp(l + kUtoB * u);
            out[1] = Clamp(l - kUtoG * u - kVtoG * v);
            out[2] = Clamp(l + kVtoR * v);
            out[3] = 255;
            out += 4;
        }
    }
}

}  // namespace

void Yuv420ToBgra(const uint8_t* const planes[3], const int strides[3], int width, int height, SampleDepth depth,
                  uint8_t* bgra) {
    if (width <= 0 || height <= 0) return;
    // Bands of rows on OpenCV's worker pool; each band writes only its own rows.
    constexpr int kBandRows = 64;
    const int bands = (height + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        const int begin = range.start * kBandRows;
        const int end = std::min(height, range.end * kBandRows);
        if (depth == SampleDepth::k8Bit)
            ConvertRows<uint8_t>(planes, strides, width, begin, end, bgra);
        else
            ConvertRows<uint16_t>(planes, strides, width, begin, end, bgra);
    });
}

}  // namespace vcapture
