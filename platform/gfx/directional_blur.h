#pragma once
// Gaussian blur along one direction, with a soft border (outside the picture is transparent).
#include <cstdint>
#include <vector>

#include "platform/gfx/blur_core.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

// The picture is sheared along x so that the blur lines become columns, blurred there and
// sheared back; both shears interpolate linearly between the two nearest pixels, so the taps
// of the blur are bilinear samples along the line. Directions closer to the horizontal run on
// the transposed picture. Work planes are kept between calls.
class DirectionalBlur {
public:
    // sigma: standard deviation in pixels along the line. angleDegrees: the line's angle to
    // the x axis, counter-clockwise as seen on screen (0 blurs left-right, 90 up-down, 45
    // from bottom-left to top-right). src and dst have the same size and may be one picture.
    void Apply(ConstImageView src, ImageView dst, float sigma, float angleDegrees);

private:
    // Blurs along the lines (x, y) + m * (-slope, 1), |slope| <= 1, with sigmaY the deviation
    // measured along y.
    void Sheared(ConstImageView src, ImageView dst, float sigmaY, double slope);

    std::vector<int> shifts_;          // per row: the shear's whole pixels
    std::vector<uint16_t> fractions_;  // and its 1/256 pixels
    std::vector<uint16_t> sheared_;
    std::vector<uint16_t> blurred_;
    Surface turnedIn_;
    Surface turnedOut_;
};

// Transposes src into dst (dst is src.height wide and src.width high), in parallel bands.
void Transpose(ConstImageView src, ImageView dst);

}  // namespace platform::gfx
