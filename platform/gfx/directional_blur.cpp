#include "platform/gfx/directional_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"
#include "platform/gfx/vector_clones.h"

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

namespace {

// out[i] = a[i] * wa + a[i + 4] * wb with wa + wb = 256: the 8.8 two-tap lerp between
// neighbouring pixels.
KV_VECTOR_CLONES void LerpRow(uint16_t* __restrict out, const uint8_t* __restrict a, uint16_t wa, uint16_t wb, int n) {
    for (int i = 0; i < n; ++i) out[i] = uint16_t(a[i] * wa + a[i + 4] * wb);
}

// The same between 8.8 values, back to levels; wa + wb = 1 / 256.
KV_VECTOR_CLONES void UnshearRow(uint8_t* __restrict out, const uint16_t* __restrict a, float wa, float wb, int n) {
    for (int i = 0; i < n; ++i) out[i] = uint8_t(std::min(255.0f, float(a[i]) * wa + float(a[i + 4]) * wb + 0.5f));
}

}  // namespace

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
    const double span = (height - 1) * slope;
    const int left = int(std::floor(std::min(0.0, span))) - 1;
    const int shearedWidth = int(std::ceil(width - 1 + std::max(0.0, span))) + 1 - left + 1;
    shifts_.resize(size_t(height));
    fractions_.resize(size_t(height));
    for (int y = 0; y < height; ++y) {
        const double offset = y * slope;
        int shift = int(std::floor(offset));
        int f = int(std::lround((offset - shift) * 256.0));
        if (f == 256) {
            ++shift;
            f = 0;
        }
        shifts_[size_t(y)] = shift;
        fractions_[size_t(y)] = uint16_t(f);
    }
    // Row y holds pixels in the sheared columns [shift - left, shift - left + width]; the rest
    // is zero. Rows are written, and blurred, only across the column strips they touch.
    constexpr int kStripPixels = detail::kColumnStrip / 4;
    const auto firstStrip = [&](int y) { return (shifts_[size_t(y)] - left) / kStripPixels; };
    const auto lastStrip = [&](int y) { return (shifts_[size_t(y)] - left + width) / kStripPixels; };
    const size_t rowLen = size_t(shearedWidth) * 4;
    const size_t plane = rowLen * size_t(height);
    if (sheared_.size() < plane) sheared_.resize(plane);
    if (blurred_.size() < plane) blurred_.resize(plane);

    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // Sheared column a + k takes source pixels k - 1 (weight f) and k (weight 256 - f).
            const uint32_t f = fractions_[size_t(y)];
            const int a = shifts_[size_t(y)] - left;
            const int b = a + width;
            uint16_t* out = sheared_.data() + rowLen * size_t(y);
            const uint8_t* row = src.Row(y);
            const int begin = firstStrip(y) * kStripPixels;
            const int stop = std::min(shearedWidth, (lastStrip(y) + 1) * kStripPixels);
            std::fill(out + 4 * begin, out + 4 * a, uint16_t(0));
            for (int c = 0; c < 4; ++c) {
                out[4 * a + c] = uint16_t(row[c] * (256 - f));
                out[4 * b + c] = uint16_t(row[4 * (width - 1) + c] * f);
            }
            LerpRow(out + 4 * (a + 1), row, uint16_t(f), uint16_t(256 - f), 4 * (width - 1));
            std::fill(out + 4 * (b + 1), out + 4 * stop, uint16_t(0));
        }
    }, 16);

    const auto rowsOf = [&](int firstElement, int) {
        const int strip = firstElement / detail::kColumnStrip;
        int top = height, bottom = 0;
        for (int y = 0; y < height; ++y)
            if (firstStrip(y) <= strip && strip <= lastStrip(y)) {
                top = std::min(top, y);
                bottom = y + 1;
            }
        return std::pair<int, int>(top, bottom);
    };
    detail::BlurColumns<uint16_t, uint16_t>(sheared_.data(), ptrdiff_t(rowLen), blurred_.data(), ptrdiff_t(rowLen),
                                            shearedWidth, height, 4, plan, detail::Edge::Transparent, rowsOf);

    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint32_t f = fractions_[size_t(y)];
            const uint16_t* a = blurred_.data() + rowLen * size_t(y) + 4 * size_t(shifts_[size_t(y)] - left);
            UnshearRow(dst.Row(y), a, float(256 - f) / 65536.0f, float(f) / 65536.0f, width * 4);
        }
    }, 16);
}

}  // namespace platform::gfx
