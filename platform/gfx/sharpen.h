#pragma once
// Unsharp masking of premultiplied BGRA pictures.
#include "platform/gfx/image.h"

namespace platform::gfx {

// out = in + sharpness * (in - blur(in)) per colour channel, where blur is the 3 x 3 binomial
// kernel [1 2 1] x [1 2 1] / 16 with the edge pixels continued outwards. Results are clamped to
// [0, alpha] so they stay valid premultiplied colours; alpha is kept. sharpness runs from 0
// (unchanged) to 10. Keeps a copy of the source when src and dst are one picture.
class Sharpen {
public:
    void Apply(ConstImageView src, ImageView dst, float sharpness);

private:
    Surface copy_;
};

}  // namespace platform::gfx
