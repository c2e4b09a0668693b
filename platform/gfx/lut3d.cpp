/*
 * Recolours pictures through a cube of grid colours. Set converts the cube to 0..255 entries and
 * works out, for each of the 256 channel levels, its grid cell and the distance into it. Apply
 * then needs just three table reads per pixel to find the eight surrounding entries and blends
 * them. It only reads the members, so its bands share them without a lock; Set and Clear must not
 * run meanwhile.
 */
#include "platform/gfx/lut3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"

namespace platform::gfx {
namespace {


// One entry = four lanes of single floats, blended in SSE registers.
using Vec4 = float __attribute__((vector_size(16)));
using Vec4i = int32_t __attribute__((vector_size(16)));

inline Vec4 Mix(Vec4 a, Vec4 b, float f) { return a + (b - a) * f; }

}  // namespace

void Lut3D::Clear() {
    size_ = 0;
    table_.clear();
}

bool Lut3D::Set(int n, const float* rgba) {
    // Clearing comes first, so a refused cube leaves the object empty instead of keeping the
    // previous table.
    Clear();
    if (n < 2 || n > kMaxSize || rgba == nullptr) return false;
    const size_t count = size_t(n) * size_t(n) * size_t(n);
    table_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Vec4 entry = {0, 0, 0, 0};
        for (int c = 0; c < 3; ++c) {
            const float v = rgba[4 * i + size_t(c)];
            // std::clamp would let a NaN through, so it becomes 0 beforehand.
            entry[c] = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f;
        }
        table_[i] = entry;
    }
    // With n = 33, level 128 gives position 4112: cell 16 and fraction 16, so 1/16 of the way to
    // grid point 17.
    for (int level = 0; level < 256; ++level) {
        // Position on the grid in 1/256 of a cell.
        const uint32_t position = (uint32_t(level) * uint32_t(n - 1) * 256u + 127u) / 255u;
        uint32_t cell = position >> 8;
        int32_t fraction = int32_t(position & 255u);
        // Level 255 lands on the last grid point, which has no upper neighbour. Taking the cell
        // below with a full fraction gives the same colour and keeps the reads at +1, +stepG and
        // +stepR inside the table.
        if (cell >= uint32_t(n - 1)) {
            cell = uint32_t(n - 2);
            fraction = 256;
        }
        offsetR_[size_t(level)] = cell * uint32_t(n) * uint32_t(n);
        offsetG_[size_t(level)] = cell * uint32_t(n);
        offsetB_[size_t(level)] = cell;
        fraction_[size_t(level)] = float(fraction) / 256.0f;
    }
    size_ = n;
    return true;
}

void Lut3D::Apply(ConstImageView src, ImageView dst) const {
    if (src.Empty() || dst.width != src.width || dst.height != src.height) return;
    if (Empty()) {
        if (src.data != dst.data)
            for (int y = 0; y < src.height; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(src.width) * 4);
        return;
    }
    const Vec4* table = table_.data();
    const uint32_t stepG = uint32_t(size_);
    const uint32_t stepR = stepG * stepG;
    ParallelRows(src.height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* p = src.Row(y);
            uint8_t* o = dst.Row(y);
            for (int x = 0; x < src.width; ++x, p += 4, o += 4) {
                const uint32_t a = p[3];
                // A fully transparent pixel has no straight colour, and the division below would
                // be by zero.
                if (a == 0) {
                    std::memset(o, 0, 4);
                    continue;
                }
                uint32_t b = p[0], g = p[1], r = p[2];
                if (a != 255) {
                    // A channel above its alpha would leave the 256-entry tables: 120 at alpha 100
                    // gives 306, cut to 255.
                    b = std::min(255u, (b * 255 + a / 2) / a);
                    g = std::min(255u, (g * 255 + a / 2) / a);
                    r = std::min(255u, (r * 255 + a / 2) / a);
                }
                const uint32_t base = offsetR_[r] + offsetG_[g] + offsetB_[b];
                const float fr = fraction_[r], fg = fraction_[g], fb = fraction_[b];
                // Blue neighbours lie side by side in the table, so blue is blended first; green
                // and red then reduce the four results to one.
                const Vec4 c00 = Mix(table[base], table[base + 1], fb);
                const Vec4 c01 = Mix(table[base + stepG], table[base + stepG + 1], fb);
                const Vec4 c10 = Mix(table[base + stepR], table[base + stepR + 1], fb);
                const Vec4 c11 = Mix(table[base + stepR + stepG], table[base + stepR + stepG + 1], fb);
                // The conversion truncates, so adding a half rounds to nearest; 255.5 still
                // becomes 255.
                const Vec4 v = Mix(Mix(c00, c01, fg), Mix(c10, c11, fg), fr) + 0.5f;
                const Vec4i level = __builtin_convertvector(v, Vec4i);
                uint8_t rr = uint8_t(level[0]), gg = uint8_t(level[1]), bb = uint8_t(level[2]);
                if (a != 255) {
                    rr = uint8_t((rr * a + 127) / 255);
                    gg = uint8_t((gg * a + 127) / 255);
                    bb = uint8_t((bb * a + 127) / 255);
                }
                o[0] = bb;
                o[1] = gg;
                o[2] = rr;
                o[3] = uint8_t(a);
            }
        }
    }, 16);
}

}  // namespace platform::gfx
