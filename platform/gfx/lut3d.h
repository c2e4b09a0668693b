#pragma once
// Three-dimensional colour look-up of premultiplied BGRA pictures with trilinear
// interpolation, in fixed point.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"

namespace platform::gfx {

class Lut3D {
public:
    static constexpr int kMaxSize = 256;

    // Takes n x n x n entries of four floats (red, green, blue, alpha), entry (r, g, b) at
    // b + n * g + n * n * r (blue varies fastest). Colours are clamped to 0..1; alpha is not
    // used. False (and empty) for n outside 2..kMaxSize.
    bool Set(int n, const float* rgba);
    void Clear();
    bool Empty() const { return size_ == 0; }
    int Size() const { return size_; }

    // Looks up every pixel's straight colour and premultiplies the result again; alpha is
    // kept. src and dst have the same size and may be one picture.
    void Apply(ConstImageView src, ImageView dst) const;

private:
    int size_ = 0;
    // Per entry red, green, blue (levels 0..255 as floats) and an unused lane, 16-byte aligned.
    using Entry = float __attribute__((vector_size(16)));
    std::vector<Entry> table_;
    // Per 8-bit level: offset of the lower grid point along each axis (in entries) and the
    // distance to it in 1/256 of a cell (256 at the top level).
    std::array<uint32_t, 256> offsetR_{};
    std::array<uint32_t, 256> offsetG_{};
    std::array<uint32_t, 256> offsetB_{};
    std::array<float, 256> fraction_{};
};

}  // namespace platform::gfx
