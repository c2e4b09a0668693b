/*
 * Blends a colour into a picture with a weight that grows towards the corners. Run computes the
 * weights with VignetteWeight, keeps them as fixed-point numbers and applies them row by row in
 * parallel. The colour is not part of what is kept, so changing it alone costs no rebuild.
 */
#include "platform/gfx/vignette.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/parallel.h"

namespace platform::gfx {
namespace {
constexpr int kShift = 15;
constexpr int kOne = 1 << kShift;
}  // namespace

float VignetteWeight(float nx, float ny, float transitionSize, float strength) {
    if (transitionSize <= 0) return 0;
    const float r = std::sqrt((nx * nx + ny * ny) / 2);
    // With a transition size of 0.5, r = 0.75 gives t = 0.5 and half the strength; up to r = 0.5
    // the weight is 0.
    const float t = std::clamp((r - (1 - transitionSize)) / transitionSize, 0.0f, 1.0f);
    return strength * t * t * (3 - 2 * t);
}

void VignetteKernel::Run(const Effect& e, ImageView image) {
    if (image.Empty()) return;
    namespace p = props::vignette;
    const float transition = e.GetFloat(p::kTransitionSize);
    const float strength = e.GetFloat(p::kStrength);
    if (transition <= 0 || strength <= 0) return;
    const SizeI size{image.width, image.height};
    // The members start at -1, which cannot equal the positive values that get this far, so the
    // first run builds the weights.
    if (size != size_ || transition != transition_ || strength != strength_) {
        weights_.resize(size_t(size.width) * size_t(size.height));
        ParallelRows(size.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float ny = 2 * (float(y) + 0.5f) / float(size.height) - 1;
                uint16_t* w = weights_.data() + size_t(y) * size_t(size.width);
                for (int x = 0; x < size.width; ++x) {
                    // Pixel centres keep the weights symmetric: a width of 4 gives -0.75, -0.25,
                    // 0.25 and 0.75.
                    const float nx = 2 * (float(x) + 0.5f) / float(size.width) - 1;
                    w[x] = uint16_t(std::lround(VignetteWeight(nx, ny, transition, strength) * kOne));
                }
            }
        });
        size_ = size;
        transition_ = transition;
        strength_ = strength;
    }
    const auto colour = e.Value(p::kColor);
    const float ca = colour[3];
    // Premultiplied colour in B, G, R, A byte order, scaled to 0..255.
    const std::array<int, 4> cp{int(std::lround(colour[2] * ca * 255)), int(std::lround(colour[1] * ca * 255)),
                                int(std::lround(colour[0] * ca * 255)), int(std::lround(ca * 255))};
    ParallelRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* px = image.Row(y);
            const uint16_t* w = weights_.data() + size_t(y) * size_t(image.width);
            for (int x = 0; x < image.width; ++x, px += 4) {
                const int k = w[x];
                if (k == 0) continue;
                // Alpha is blended like the colours, which keeps the pixel premultiplied. Half
                // weight, k = 16384, takes 200 and 100 to 150.
                for (size_t c = 0; c < 4; ++c)
                    px[c] = uint8_t((px[c] * (kOne - k) + cp[c] * k + kOne / 2) >> kShift);
            }
        }
    });
}

}  // namespace platform::gfx
