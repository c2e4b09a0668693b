#include "platform/gfx/lut3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/parallel.h"

namespace platform::gfx {
namespace {

using Vec4 = int32_t __attribute__((vector_size(16)));
using Vec4u16 = uint16_t __attribute__((vector_size(8)));

inline Vec4 Entry(const uint16_t* table, uint32_t index) {
    Vec4u16 v;
    std::memcpy(&v, table + 4 * size_t(index), sizeof v);
    return __builtin_convertvector(v, Vec4);
}

inline Vec4 Mix(Vec4 a, Vec4 b, int32_t f) { return a + (((b - a) * f + 128) >> 8); }

inline uint8_t ToLevel(int32_t v16) { return uint8_t((uint32_t(v16) * 255u + 32768u) >> 16); }

}  // namespace

void Lut3D::Clear() {
    size_ = 0;
    table_.clear();
}

bool Lut3D::Set(int n, const float* rgba) {
    Clear();
    if (n < 2 || n > kMaxSize || rgba == nullptr) return false;
    const size_t count = size_t(n) * size_t(n) * size_t(n);
    table_.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            const float v = rgba[4 * i + size_t(c)];
            table_[4 * i + size_t(c)] = uint16_t(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 65535.0f));
        }
        table_[4 * i + 3] = 0;
    }
    for (int level = 0; level < 256; ++level) {
        // Position on the grid in 1/256 of a cell.
        const uint32_t position = (uint32_t(level) * uint32_t(n - 1) * 256u + 127u) / 255u;
        uint32_t cell = position >> 8;
        int32_t fraction = int32_t(position & 255u);
        if (cell >= uint32_t(n - 1)) {
            cell = uint32_t(n - 2);
            fraction = 256;
        }
        offsetR_[size_t(level)] = cell * uint32_t(n) * uint32_t(n);
        offsetG_[size_t(level)] = cell * uint32_t(n);
        offsetB_[size_t(level)] = cell;
        fraction_[size_t(level)] = fraction;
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
    const uint16_t* table = table_.data();
    const uint32_t stepG = uint32_t(size_);
    const uint32_t stepR = stepG * stepG;
    ParallelRows(src.height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* p = src.Row(y);
            uint8_t* o = dst.Row(y);
            for (int x = 0; x < src.width; ++x, p += 4, o += 4) {
                const uint32_t a = p[3];
                if (a == 0) {
                    std::memset(o, 0, 4);
                    continue;
                }
                uint32_t b = p[0], g = p[1], r = p[2];
                if (a != 255) {
                    b = std::min(255u, (b * 255 + a / 2) / a);
                    g = std::min(255u, (g * 255 + a / 2) / a);
                    r = std::min(255u, (r * 255 + a / 2) / a);
                }
                const uint32_t base = offsetR_[r] + offsetG_[g] + offsetB_[b];
                const int32_t fr = fraction_[r], fg = fraction_[g], fb = fraction_[b];
                const Vec4 c00 = Mix(Entry(table, base), Entry(table, base + 1), fb);
                const Vec4 c01 = Mix(Entry(table, base + stepG), Entry(table, base + stepG + 1), fb);
                const Vec4 c10 = Mix(Entry(table, base + stepR), Entry(table, base + stepR + 1), fb);
                const Vec4 c11 = Mix(Entry(table, base + stepR + stepG), Entry(table, base + stepR + stepG + 1), fb);
                const Vec4 v = Mix(Mix(c00, c01, fg), Mix(c10, c11, fg), fr);
                uint8_t rr = ToLevel(v[0]), gg = ToLevel(v[1]), bb = ToLevel(v[2]);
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
