#include "platform/gfx/directional_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/blur_core.h"
#include "platform/gfx/parallel.h"

namespace platform::gfx {

void Transpose(ConstImageView src, ImageView dst) {
    if (src.Empty() || dst.width != src.height || dst.height != src.width) return;
    const cv::Mat in = src.Mat();
    cv::Mat out = dst.Mat();
    ParallelRows(dst.height, [&](int first, int end) {
        cv::Mat part = out.rowRange(first, end);
        cv::transpose(in.colRange(first, end), part);
    }, 64);
}

void DirectionalBlur::Apply(ConstImageView src, ImageView dst, float sigma, float angleDegrees) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    const double radians = double(angleDegrees) * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    if (std::fabs(c) >= std::fabs(s)) {
        Sheared(src, dst, float(sigma * std::fabs(c)), s / c);
        return;
    }
    // Transposing swaps x and y, which turns the angle a into 90 - a.
    turnedIn_.Resize(src.height, src.width);
    turnedOut_.Resize(src.height, src.width);
    Transpose(src, turnedIn_.View());
    Sheared(turnedIn_.View(), turnedOut_.View(), float(sigma * std::fabs(s)), c / s);
    Transpose(turnedOut_.View(), dst);
}

void DirectionalBlur::Sheared(ConstImageView src, ImageView dst, float sigmaX, double tangent) {
    const int width = src.width;
    const int height = src.height;
    const detail::BlurPlan plan = detail::MakeBlurPlan(sigmaX < 0.2f ? 0.0f : sigmaX);
    if (plan.Identity()) {
        if (src.data != dst.data)
            for (int y = 0; y < height; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(width) * 4);
        return;
    }
    // The line through (x, y) is the sheared row y + x * tangent; column x moves by
    // shift + fraction / 256 rows.
    columnShift_.resize(size_t(width));
    columnFraction_.resize(size_t(width));
    for (int x = 0; x < width; ++x) {
        const double offset = x * tangent;
        int shift = int(std::floor(offset));
        int fraction = int(std::lround((offset - shift) * 256.0));
        if (fraction == 256) {
            ++shift;
            fraction = 0;
        }
        columnShift_[size_t(x)] = shift;
        columnFraction_[size_t(x)] = uint32_t(fraction);
    }
    const double span = (width - 1) * tangent;
    const int top = int(std::floor(std::min(0.0, span))) - 1;
    const int rows = int(std::ceil(height - 1 + std::max(0.0, span))) + 1 - top + 1;
    const size_t rowLen = size_t(width) * 4;
    if (sheared_.size() < rowLen * size_t(rows)) sheared_.resize(rowLen * size_t(rows));
    const int pad = plan.reach;
    const int* shift = columnShift_.data();
    const uint32_t* fraction = columnFraction_.data();

    ParallelRows(rows, [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            uint16_t* work = detail::WorkRow(size_t(width + 2 * pad) * 4);
            std::memset(work, 0, size_t(pad) * 8);
            std::memset(work + (pad + width) * 4, 0, size_t(pad) * 8);
            uint16_t* inner = work + pad * 4;
            for (int x = 0; x < width; ++x) {
                // Source y = i + top - shift - fraction: between rows ya (weight fraction)
                // and ya + 1 (weight 256 - fraction); 8-bit levels times 256 = 8.8.
                const int ya = i + top - shift[x] - 1;
                const uint32_t f = fraction[x];
                const uint8_t* a = ya >= 0 && ya < height ? src.Row(ya) + 4 * x : nullptr;
                const uint8_t* b = ya + 1 >= 0 && ya + 1 < height ? src.Row(ya + 1) + 4 * x : nullptr;
                for (int c = 0; c < 4; ++c)
                    inner[4 * x + c] = uint16_t((a ? a[c] * f : 0) + (b ? b[c] * (256 - f) : 0));
            }
            detail::BlurWorkRow(work, width, pad, 4, plan);
            std::memcpy(sheared_.data() + rowLen * size_t(i), inner, rowLen * 2);
        }
    }, 8);

    const uint16_t* blurred = sheared_.data();
    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            uint8_t* out = dst.Row(y);
            for (int x = 0; x < width; ++x) {
                const size_t i0 = size_t(y + shift[x] - top);
                const uint32_t f = fraction[x];
                const uint16_t* a = blurred + rowLen * i0 + 4 * x;
                const uint16_t* b = a + rowLen;
                for (int c = 0; c < 4; ++c)
                    out[4 * x + c] = uint8_t(std::min<uint32_t>(255, (a[c] * (256 - f) + b[c] * f + 32768) >> 16));
            }
        }
    }, 8);
}

}  // namespace platform::gfx
