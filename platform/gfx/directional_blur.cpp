#include "platform/gfx/directional_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"

namespace platform::gfx {

void Transpose(ConstImageView src, ImageView dst) {
    if (src.Empty() || dst.width != src.height || dst.height != src.width) return;
    detail::TransposePlane(src.data, src.stride, dst.data, dst.stride, src.width, src.height, 4);
}

void DirectionalBlur::Apply(ConstImageView src, ImageView dst, float sigma, float angleDegrees) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    const double radians = double(angleDegrees) * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    if (std::fabs(s) >= std::fabs(c)) {
        // On screen (y down) the line runs along (cos, -sin) = -sin * (-cos / sin, 1).
        Sheared(src, dst, float(sigma * std::fabs(s)), c / s);
        return;
    }
    // Transposing swaps x and y, which turns the angle a into 90 - a.
    turnedIn_.Resize(src.height, src.width);
    turnedOut_.Resize(src.height, src.width);
    Transpose(src, turnedIn_.View());
    Sheared(turnedIn_.View(), turnedOut_.View(), float(sigma * std::fabs(c)), s / c);
    Transpose(turnedOut_.View(), dst);
}

void DirectionalBlur::Sheared(ConstImageView src, ImageView dst, float sigmaY, double slope) {
    const int width = src.width;
    const int height = src.height;
    const detail::BlurPlan plan = detail::MakeBlurPlan(sigmaY < 0.2f ? 0.0f : sigmaY);
    if (plan.Identity()) {
        if (src.data != dst.data)
            for (int y = 0; y < height; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(width) * 4);
        return;
    }
    // The line through (x, y) is the sheared column x + y * slope. Row y moves by
    // shift(y) + fraction(y) / 256 pixels; the sheared picture starts at column `left`.
    const auto shiftOf = [slope](int y, int& shift, uint32_t& fraction) {
        const double offset = y * slope;
        shift = int(std::floor(offset));
        int f = int(std::lround((offset - shift) * 256.0));
        if (f == 256) {
            ++shift;
            f = 0;
        }
        fraction = uint32_t(f);
    };
    const double span = (height - 1) * slope;
    const int left = int(std::floor(std::min(0.0, span))) - 1;
    const int shearedWidth = int(std::ceil(width - 1 + std::max(0.0, span))) + 1 - left + 1;
    const size_t rowLen = size_t(shearedWidth) * 4;
    const size_t plane = rowLen * size_t(height);
    if (sheared_.size() < plane) sheared_.resize(plane);
    if (blurred_.size() < plane) blurred_.resize(plane);

    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            int shift;
            uint32_t f;
            shiftOf(y, shift, f);
            // Sheared column j takes source x = j + left - shift - fraction: between xa
            // (weight fraction) and xa + 1 (weight 256 - fraction); levels times 256 = 8.8.
            uint16_t* out = sheared_.data() + rowLen * size_t(y);
            const uint8_t* row = src.Row(y);
            const int xa0 = left - shift - 1;
            // Columns whose two source pixels both lie inside the row run without checks.
            const int inFirst = std::clamp(-xa0, 0, shearedWidth);
            const int inEnd = std::clamp(width - 1 - xa0, inFirst, shearedWidth);
            const auto edge = [&](int j) {
                const int xa = j + xa0;
                const uint8_t* a = xa >= 0 && xa < width ? row + 4 * xa : nullptr;
                const uint8_t* b = xa + 1 >= 0 && xa + 1 < width ? row + 4 * (xa + 1) : nullptr;
                for (int c = 0; c < 4; ++c)
                    out[4 * j + c] = uint16_t((a ? a[c] * f : 0) + (b ? b[c] * (256 - f) : 0));
            };
            for (int j = 0; j < inFirst; ++j) edge(j);
            const uint8_t* a = row + 4 * (inFirst + xa0);
            const uint16_t wa = uint16_t(f);
            const uint16_t wb = uint16_t(256 - f);
            uint16_t* o = out + 4 * inFirst;
            for (int i = 0; i < 4 * (inEnd - inFirst); ++i) o[i] = uint16_t(a[i] * wa + a[i + 4] * wb);
            for (int j = inEnd; j < shearedWidth; ++j) edge(j);
        }
    }, 16);

    detail::BlurColumns<uint16_t, uint16_t>(sheared_.data(), ptrdiff_t(rowLen), blurred_.data(), ptrdiff_t(rowLen),
                                            shearedWidth, height, 4, plan, detail::Edge::Transparent, columns_);

    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            int shift;
            uint32_t f;
            shiftOf(y, shift, f);
            const uint16_t* a = blurred_.data() + rowLen * size_t(y) + 4 * size_t(shift - left);
            const uint16_t* b = a + 4;
            uint8_t* out = dst.Row(y);
            const float wa = float(256 - f) / 65536.0f;
            const float wb = float(f) / 65536.0f;
            for (int i = 0; i < width * 4; ++i) out[i] = uint8_t(std::min(255.0f, float(a[i]) * wa + float(b[i]) * wb + 0.5f));
        }
    }, 16);
}

}  // namespace platform::gfx
