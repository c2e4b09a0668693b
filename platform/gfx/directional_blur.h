#pragma once
// Gaussian blur along one direction, with a soft border (outside the picture is transparent).
#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"

namespace platform::gfx {

// The picture is sheared so that the blur lines become rows (or columns), blurred there and
// sheared back; both shears interpolate linearly between the two nearest pixels, the taps
// of the blur being bilinear samples along the line. Directions closer to the vertical run
// on the transposed picture. Work planes are kept between calls.
class DirectionalBlur {
public:
    // sigma: standard deviation in pixels along the line. angleDegrees: the line's angle to
    // the x axis, counter-clockwise as seen on screen (0 blurs left-right, 90 up-down, 45
    // from bottom-left to top-right). src and dst have the same size and may be one picture.
    void Apply(ConstImageView src, ImageView dst, float sigma, float angleDegrees);

private:
    // Blurs along the lines (x, y) + m * (1, -tangent), |tangent| <= 1, with sigmaX the
    // deviation measured along x.
    void Sheared(ConstImageView src, ImageView dst, float sigmaX, double tangent);

    std::vector<uint16_t> sheared_;
    std::vector<int> columnShift_;
    std::vector<uint32_t> columnFraction_;
    Surface turnedIn_;
    Surface turnedOut_;
};

// Transposes src into dst (dst is src.height wide and src.width high), in parallel bands.
void Transpose(ConstImageView src, ImageView dst);

}  // namespace platform::gfx
