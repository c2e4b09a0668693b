#pragma once
// Small 8-bit pixel arithmetic shared by the raster loops (internal to platform/gfx).
#include <cstdint>
#include <cstring>

namespace platform::gfx::detail {

// round(x / 255) for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Source-over of one premultiplied BGRA pixel.
inline void BlendPixelOver(uint8_t* d, const uint8_t* s) {
    const uint32_t a = s[3];
    if (a == 255) {
        std::memcpy(d, s, 4);
    } else if (a != 0) {
        const uint32_t inv = 255 - a;
        for (int c = 0; c < 4; ++c) d[c] = uint8_t(s[c] + Div255(d[c] * inv));
    }
}

// True when all n pixels are opaque; n is even. Word-wide so the compiler vectorises it.
inline bool ChunkOpaque(const uint8_t* s, int n) {
    uint64_t acc = ~uint64_t(0);
    for (int i = 0; i < n; i += 2) {
        uint64_t v;
        std::memcpy(&v, s + 4 * i, 8);
        acc &= v;
    }
    constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
    return (acc & kAlpha) == kAlpha;
}

// Source-over of premultiplied BGRA rows: opaque stretches of the source are copied whole.
inline void BlendRowOver(uint8_t* d, const uint8_t* s, int n) {
    constexpr int kChunk = 64;
    int i = 0;
    for (; i + kChunk <= n; i += kChunk) {
        if (ChunkOpaque(s + 4 * i, kChunk)) {
            std::memcpy(d + 4 * i, s + 4 * i, size_t(kChunk) * 4);
            continue;
        }
        for (int k = i; k < i + kChunk; ++k) BlendPixelOver(d + 4 * k, s + 4 * k);
    }
    for (; i < n; ++i) BlendPixelOver(d + 4 * i, s + 4 * i);
}

inline bool RowOpaque(const uint8_t* s, int n) {
    uint32_t acc = 0xFF;
    for (int i = 0; i < n; ++i) acc &= s[4 * i + 3];
    return acc == 0xFF;
}

}  // namespace platform::gfx::detail
