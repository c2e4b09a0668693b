#pragma once
// Erosion of premultiplied BGRA pictures: every channel becomes the minimum over a
// width x height window. Pixels outside the picture take no part, so the edges keep their
// colour instead of fading to transparent.
#include "platform/gfx/image.h"

namespace platform::gfx {

// Separable van Herk / Gil-Werman minimum: three comparisons per pixel and direction whatever
// the window. The window of width w covers the offsets -(w - 1) / 2 .. w / 2 (the same
// vertically). Work planes are kept between calls.
class Morphology {
public:
    // width, height >= 1; src and dst have the same size and may be one picture.
    void Erode(ConstImageView src, ImageView dst, int width, int height);

private:
    // Minimum along columns over the offsets [lo, hi].
    void ErodeColumns(ConstImageView src, ImageView dst, int lo, int hi);

    Surface prefix_;
    Surface suffix_;
    Surface turned_;
    Surface turnedEroded_;
};

}  // namespace platform::gfx
