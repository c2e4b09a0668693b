#pragma once
// Gaussian blur of premultiplied BGRA pictures and of 8-bit planes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/blur_core.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

enum class BlurEdge {
    Transparent,  // soft border: the picture fades into transparent black at its edges
    Extend,       // the edge pixels continue outwards
};

// Keeps its work planes between calls, so blurring frame after frame of one size allocates
// only once. One object serves one caller at a time.
class GaussianBlur {
public:
    // sigma is the standard deviation in pixels; below 0.2 the picture is copied unchanged.
    // src and dst have the same size and may be the same picture.
    void Apply(ConstImageView src, ImageView dst, float sigma, BlurEdge edge = BlurEdge::Transparent);
    void ApplyPlane(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst, ptrdiff_t dstStride, int width,
                    int height, float sigma, BlurEdge edge = BlurEdge::Transparent);

private:
    void Run(const uint8_t* src, ptrdiff_t srcStride, uint8_t* dst, ptrdiff_t dstStride, int width, int height,
             int channels, float sigma, BlurEdge edge);

    std::vector<uint16_t> columnsDone_;
    std::vector<uint16_t> turned_;
    std::vector<uint8_t> turnedDone_;
};

}  // namespace platform::gfx
