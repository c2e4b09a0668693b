#pragma once
// The vignette kernel: blends the picture towards the vignette colour near its edges.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/effect.h"

namespace platform::gfx {

// No published formula; this one: with the pixel centre at (nx, ny) in [-1, 1] across the
// picture, r = sqrt((nx^2 + ny^2) / 2) is 0 in the middle and 1 in the corners. The blend
// weight is strength * smoothstep(1 - transition size, 1, r), 0 when the transition size is 0,
// and the result is picture * (1 - weight) + colour * weight on premultiplied values.
float VignetteWeight(float nx, float ny, float transitionSize, float strength);

class VignetteKernel {
public:
    // The weights are kept until the size or the effect's values change.
    void Run(const Effect& vignette, ImageView image);

private:
    std::vector<uint16_t> weights_;  // per pixel, 1.0 = 1 << 15
    SizeI size_;
    float transition_ = -1;
    float strength_ = -1;
};

}  // namespace platform::gfx
