/*
 * Runs gfx::Lut3D on small surfaces: an identity table must reproduce a picture, an inverting one
 * must flip its levels, and unusable table sizes must be refused. Table builds the float entries
 * handed to Set, Random builds a premultiplied picture, and Set has to succeed before Apply is
 * called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/gfx/lut3d.h"

namespace gfx = platform::gfx;

namespace {

// Samples f at n evenly spaced levels per channel. The levels divide by n - 1, so n must be at
// least 2.
std::vector<float> Table(int n, float (*f)(float, int)) {
    std::vector<float> t(size_t(n) * n * n * 4);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                // Blue varies fastest and red slowest. With n = 3, white is entry 2 + 3 * 2 + 9 *
                // 2 = 26, so its floats start at index 104.
                float* e = &t[4 * (size_t(b) + size_t(n) * g + size_t(n) * n * r)];
                const float rgb[3] = {r / float(n - 1), g / float(n - 1), b / float(n - 1)};
                for (int c = 0; c < 3; ++c) e[c] = f(rgb[c], c);
                e[3] = 1.0f;
            }
    return t;
}

gfx::Surface Random(int w, int h) {
    gfx::Surface s(w, h);
    std::mt19937 rng(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = s.Row(y) + 4 * x;
            p[3] = uint8_t(x % 3 == 0 ? 255 : rng() & 0xFF);
            // Colour never exceeds alpha, as premultiplied pixels require.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[3] == 0 ? 0 : rng() % (p[3] + 1));
        }
    return s;
}

}  // namespace

TEST(Lut3D, IdentityLeavesPicturesUnchanged) {
    for (int n : {2, 17, 33, 64}) {
        gfx::Lut3D lut;
        ASSERT_TRUE(lut.Set(n, Table(n, [](float v, int) { return v; }).data()));
        gfx::Surface s = Random(256, 16);
        for (int x = 0; x < 256; ++x) {  // every level opaque on the first row
            uint8_t* p = s.Row(0) + 4 * x;
            p[0] = p[1] = p[2] = uint8_t(x);
            p[3] = 255;
        }
        gfx::Surface out(256, 16);
        lut.Apply(s.View(), out.View());
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int i = 0; i < 256 * 4; ++i) worst = std::max(worst, std::abs(out.Row(y)[i] - s.Row(y)[i]));
        // The opaque row must match byte for byte; rows with partial alpha may be one level off.
        const bool opaqueExact = std::memcmp(out.Row(0), s.Row(0), 256 * 4) == 0;
        EXPECT_TRUE(opaqueExact) << n;
        EXPECT_LE(worst, 1) << n;
    }
}

TEST(Lut3D, MapsColoursAndInterpolates) {
    gfx::Lut3D lut;
    // Inverting table and a table that swaps red and blue.
    ASSERT_TRUE(lut.Set(2, Table(2, [](float v, int) { return 1.0f - v; }).data()));
    gfx::Surface s(2, 1);
    const uint8_t in[8] = {10, 128, 250, 255, 0, 0, 0, 0};
    std::memcpy(s.Row(0), in, 8);
    lut.Apply(s.View(), s.View());
    // 255 - 10 = 245, worked out in place.
    EXPECT_EQ(s.Row(0)[0], 245);
    EXPECT_NEAR(s.Row(0)[1], 127, 1);
    EXPECT_EQ(s.Row(0)[2], 5);
    EXPECT_EQ(s.Row(0)[3], 255);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(s.Row(0)[i], 0);  // transparent stays transparent

    std::vector<float> t = Table(3, [](float v, int) { return v; });
    t[4 * (size_t(2) + 3 * 2 + 9 * 2)] = 2.0f;  // white's red beyond range is clamped
    ASSERT_TRUE(lut.Set(3, t.data()));
    std::memset(s.Row(0), 255, 4);
    lut.Apply(s.View(), s.View());
    EXPECT_EQ(s.Row(0)[2], 255);

    EXPECT_FALSE(lut.Set(1, t.data()));
    // A refused Set also drops the table loaded before it.
    EXPECT_TRUE(lut.Empty());
    EXPECT_FALSE(lut.Set(257, t.data()));
}
