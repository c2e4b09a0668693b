/*
 * Scales each pixel by a gain looked up from its own luminance and that of its blurred
 * surroundings. Apply fills the luminance plane, blurs it into the mask, then applies the table
 * from BuildTable. Luminance must be complete before dst is written, which lets src and dst be one
 * picture.
 */
#include "platform/gfx/highlights_shadows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"

namespace platform::gfx {

void HighlightsShadows::BuildTable(const HighlightsShadowsSettings& s) {
    gains_.resize(256 * 256);
    for (int m = 0; m < 256; ++m) {
        const double mask = m / 255.0;
        // With shadows 1 the exponent is 0.5 at mask 0 and 1 at mask 1, so 0.25 becomes 0.5 in the
        // darkest surroundings and stays 0.25 in the brightest.
        const double shadowExponent = std::exp2(-double(s.shadows) * (1.0 - mask) * (1.0 - mask));
        const double highlightExponent = std::exp2(double(s.highlights) * mask * mask);
        for (int l = 0; l < 256; ++l) {
            const double lum = l / 255.0;
            double v = std::clamp(lum + 2.0 * s.clarity * (lum - mask) * 4.0 * lum * (1.0 - lum), 0.0, 1.0);
            v = std::pow(v, shadowExponent);
            v = 1.0 - std::pow(1.0 - v, highlightExponent);
            // Black has no ratio to take, so it keeps gain 1. v is at most 1, so the largest gain
            // is 255 at l = 1, stored as 65280, which fits 16 bits.
            const double gain = l == 0 ? 1.0 : v / lum;
            gains_[size_t(m * 256 + l)] = uint16_t(std::min(65535L, std::lround(gain * 256.0)));
        }
    }
    tabled_ = s;
    tableValid_ = true;
}

void HighlightsShadows::Apply(ConstImageView src, ImageView dst, const HighlightsShadowsSettings& settings) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    const int width = src.width;
    const int height = src.height;
    if (settings.highlights == 0 && settings.shadows == 0 && settings.clarity == 0) {
        if (src.data != dst.data)
            for (int y = 0; y < height; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(width) * 4);
        return;
    }
    if (!tableValid_ || !(tabled_ == settings)) BuildTable(settings);
    const size_t plane = size_t(width) * size_t(height);
    luminance_.resize(plane);
    mask_.resize(plane);
    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* p = src.Row(y);
            uint8_t* l = luminance_.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x, p += 4) {
                const uint32_t lum = (54u * p[2] + 183u * p[1] + 19u * p[0] + 128u) >> 8;
                const uint32_t a = p[3];
                // Undoes the premultiplication: lum 64 at alpha 128 gives (16320 + 64) / 128 =
                // 128. Alpha 0 is handled apart to avoid dividing by zero.
                l[x] = uint8_t(a == 255 ? lum : a == 0 ? 0 : std::min<uint32_t>(255, (lum * 255 + a / 2) / a));
            }
        }
    }, 32);
    blur_.ApplyPlane(luminance_.data(), width, mask_.data(), width, width, height, settings.maskRadius,
                     BlurEdge::Extend);
    const uint16_t* gains = gains_.data();
    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* p = src.Row(y);
            uint8_t* o = dst.Row(y);
            const uint8_t* l = luminance_.data() + size_t(y) * size_t(width);
            const uint8_t* m = mask_.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const uint32_t gain = gains[size_t(m[x]) * 256 + l[x]];
                const uint32_t a = p[4 * x + 3];
                // Gain 512 doubles the colour: 100 becomes 200, then is cut to 180 if alpha is
                // 180, because a premultiplied colour can't exceed its alpha.
                for (int c = 0; c < 3; ++c) o[4 * x + c] = uint8_t(std::min(a, (p[4 * x + c] * gain + 128) >> 8));
                o[4 * x + 3] = uint8_t(a);
            }
        }
    }, 32);
}

}  // namespace platform::gfx
