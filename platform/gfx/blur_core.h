#pragma once
// The one-dimensional Gaussian behind every blur of the raster (internal to platform/gfx).
//
// Large deviations are approximated by three successive box filters, the rule of the SVG
// filter specification: d = floor(s * 3 * sqrt(2 * pi) / 4 + 0.5); odd d gives three centred
// boxes of size d; even d gives a box of size d centred between the pixel and its left
// neighbour, one of size d centred between the pixel and its right neighbour and one of size
// d + 1 centred on the pixel. Small deviations use a sampled kernel.
//
// Work rows hold "8.8" values (the 8-bit level times 256) so that the passes do not round
// to whole levels in between. Pixels beyond the picture are either transparent black (the
// soft border of the blur effects) or copies of the nearest edge pixel.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform::gfx::detail {

enum class Edge { Transparent, Extend };

struct BlurPlan {
    int boxes = 0;  // 3, or 0 for the sampled kernel
    int lo[3]{};    // box k covers the offsets [lo[k], hi[k]]
    int hi[3]{};
    float scale[3]{};               // 1 / box size
    std::vector<uint32_t> weights;  // sampled kernel, offsets -radius..radius, 14-bit fixed point
    int radius = 0;
    int reach = 0;  // how far the whole blur reaches to either side

    bool Identity() const { return reach == 0; }
};

BlurPlan MakeBlurPlan(float sigma);

// Elements per column strip. The column pass runs each strip from the top of the picture to
// its bottom with its work rows held in the first cache levels.
constexpr int kColumnStrip = 512;

// For the strip of row elements [first, end): the rows [top, bottom) that may hold anything
// but zeros. The rows outside are taken as zeros and not written.
using StripRows = std::function<std::pair<int, int>(int first, int end)>;

// Blurs along columns. Strides are in elements. In and Out are uint8_t (levels) or uint16_t
// (8.8). channels is 1 or 4. Rows are blurred as the columns of the transposed picture
// (TransposePlane). rowsOf (transparent edge only) confines each strip to its rows.
template <class In, class Out>
void BlurColumns(const In* src, ptrdiff_t srcStride, Out* dst, ptrdiff_t dstStride, int width, int height,
                 int channels, const BlurPlan& plan, Edge edge, const StripRows& rowsOf = {});

// Transposes a picture of width x height elements of elementSize bytes (1, 2, 4 or 8) in
// parallel bands; strides in bytes. dst is height wide and width high.
void TransposePlane(const void* src, ptrdiff_t srcStride, void* dst, ptrdiff_t dstStride, int width, int height,
                    int elementSize);

}  // namespace platform::gfx::detail
