/*
 * Sharpens by adding back a scaled difference between each pixel and its 3x3 blur, in integers.
 * Apply picks the three source rows for every output row, with the edge rows repeated, and hands
 * the first and last pixel to SharpenEdge and the rest to the vectorised SharpenInside. Both go
 * through Sharpened, so edges and interior round alike. In-place calls read from a copy kept in
 * the object.
 */
#include "platform/gfx/sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"
#include "platform/gfx/vector_clones.h"

namespace platform::gfx {
namespace {

// Sharpness in 8.8 fixed point; the detail (16 in - blur sum of the 3x3 binomial) is in
// sixteenths. Colour stays within alpha.
inline uint8_t Sharpened(int value, int blur, int alpha, int gain) {
    // For a 100 among neighbours of 90 the blur sum is 1480 and the detail 120; at gain 256 that
    // adds (30720 + 2048) / 4096 = 8, giving 108.
    const int detail = 16 * value - blur;
    // 4096 is 16 * 256, undoing both scales. Division truncates towards zero, so the half takes
    // the sign of the detail.
    return uint8_t(std::clamp(value + (gain * detail + (detail >= 0 ? 2048 : -2048)) / 4096, 0, alpha));
}

// Pixels [1, pixels + 1) of a row, whose neighbours all lie inside the row.
KV_VECTOR_CLONES void SharpenInside(uint8_t* __restrict out, const uint8_t* __restrict above,
                                    const uint8_t* __restrict row, const uint8_t* __restrict below, int pixels,
                                    int gain) {
    for (int x = 1; x <= pixels; ++x) {
        const int alpha = row[4 * x + 3];
        for (int c = 0; c < 4; ++c) {
            const int i = 4 * x + c;
            const int blur = above[i - 4] + 2 * above[i] + above[i + 4] + 2 * (row[i - 4] + 2 * row[i] + row[i + 4]) +
                             below[i - 4] + 2 * below[i] + below[i + 4];
            out[i] = c == 3 ? uint8_t(alpha) : Sharpened(row[i], blur, alpha, gain);
        }
    }
}

// One pixel at the left or right edge: the edge pixel stands in for its missing neighbour.
void SharpenEdge(uint8_t* out, const uint8_t* const rows[3], int x, int width, int gain) {
    // Byte offsets of the left, centre and right pixel; in a picture one pixel wide all three are
    // the same.
    const int xl = 4 * std::max(0, x - 1);
    const int xc = 4 * x;
    const int xr = 4 * std::min(width - 1, x + 1);
    const int alpha = rows[1][xc + 3];
    for (int c = 0; c < 3; ++c) {
        int blur = 0;
        for (int r = 0; r < 3; ++r) blur += (r == 1 ? 2 : 1) * (rows[r][xl + c] + 2 * rows[r][xc + c] + rows[r][xr + c]);
        out[xc + c] = Sharpened(rows[1][xc + c], blur, alpha, gain);
    }
    out[xc + 3] = uint8_t(alpha);
}

}  // namespace

void Sharpen::Apply(ConstImageView src, ImageView dst, float sharpness) {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    const int width = src.width;
    const int height = src.height;
    // Written as a negation so that a NaN also counts as no sharpening.
    if (!(sharpness > 0.0f)) {
        if (src.data != dst.data)
            for (int y = 0; y < height; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(width) * 4);
        return;
    }
    // Each row needs its neighbours unsharpened, and SharpenInside's __restrict pointers forbid
    // output that overlaps its input.
    if (src.data == dst.data) {
        copy_.Resize(width, height);
        for (int y = 0; y < height; ++y) std::memcpy(copy_.Row(y), src.Row(y), size_t(width) * 4);
        src = copy_.View();
    }
    // A sharpness of 1.5 becomes 384; the cap of 2560 keeps gain times detail well inside an int.
    const int gain = int(std::lround(std::min(sharpness, 10.0f) * 256.0f));
    ParallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* rows[3] = {src.Row(std::max(0, y - 1)), src.Row(y), src.Row(std::min(height - 1, y + 1))};
            uint8_t* out = dst.Row(y);
            // A width of 1 takes this call alone and a width of 2 both edge calls; the inner loop
            // starts at width 3.
            SharpenEdge(out, rows, 0, width, gain);
            if (width > 2) SharpenInside(out, rows[0], rows[1], rows[2], width - 2, gain);
            if (width > 1) SharpenEdge(out, rows, width - 1, width, gain);
        }
    }, 16);
}

}  // namespace platform::gfx
