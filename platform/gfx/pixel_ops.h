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

// Source-over of premultiplied BGRA rows: runs of opaque source pixels are copied whole.
inline void BlendRowOver(uint8_t* d, const uint8_t* s, int n) {
    int i = 0;
    while (i < n) {
        int j = i;
        while (j < n && s[4 * j + 3] == 255) ++j;
        if (j > i) {
            std::memcpy(d + 4 * i, s + 4 * i, size_t(j - i) * 4);
            i = j;
            continue;
        }
        const uint32_t a = s[4 * i + 3];
        if (a != 0) {
            const uint32_t inv = 255 - a;
            uint8_t* dp = d + 4 * i;
            const uint8_t* sp = s + 4 * i;
            for (int c = 0; c < 4; ++c) dp[c] = uint8_t(sp[c] + Div255(dp[c] * inv));
        }
        ++i;
    }
}

inline bool RowOpaque(const uint8_t* s, int n) {
    uint32_t acc = 0xFF;
    for (int i = 0; i < n; ++i) acc &= s[4 * i + 3];
    return acc == 0xFF;
}

}  // namespace platform::gfx::detail
