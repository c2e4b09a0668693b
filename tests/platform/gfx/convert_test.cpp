/*
 * Checks the pixel converters against values worked out separately. BGR data is expanded to BGRA
 * and packed again, flips are checked on numbered pixels, and one set of colours is laid out as
 * NV12, I420 and YUY2 and converted by each routine. ExpectPixel judges those results twice,
 * against the floating-point Reference and against the table kKnown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/convert.h"

namespace gfx = platform::gfx;

namespace {

// BT.601 studio range, in floating point.
void Reference(int y, int u, int v, int out[3]) {
    // Luma starts at 16 and is stretched to full range: Y = 126 gives 1.164383 * 110, about 128,
    // and Y = 235 gives 255.
    const double c = 1.164383 * (y - 16);
    const double r = c + 1.596027 * (v - 128);
    const double g = c - 0.391762 * (u - 128) - 0.812968 * (v - 128);
    const double b = c + 2.017232 * (u - 128);
    // Results are stored blue first, matching the byte order of the surface. Clamping is needed
    // because saturated colours leave the range; the table's red gives about -0.97 for blue.
    out[0] = int(std::lround(std::clamp(b, 0.0, 255.0)));
    out[1] = int(std::lround(std::clamp(g, 0.0, 255.0)));
    out[2] = int(std::lround(std::clamp(r, 0.0, 255.0)));
}

// The members b, g and r must stay adjacent and in this order, since ExpectPixel indexes them from
// &k.b by channel.
struct Yuv {
    int y, u, v;
    int b, g, r;  // expected, rounded
} const kKnown[] = {
    {16, 128, 128, 0, 0, 0},        // black
    {235, 128, 128, 255, 255, 255}, // white
    {81, 90, 240, 0, 0, 255},       // red
    {145, 54, 34, 0, 255, 0},       // green
    {41, 240, 110, 255, 0, 0},      // blue
    {126, 128, 128, 128, 128, 128}, // mid grey
};

void ExpectPixel(const gfx::Surface& s, int x, int y, const Yuv& k) {
    const uint8_t* p = s.Row(y) + 4 * x;
    int ref[3];
    Reference(k.y, k.u, k.v, ref);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(p[c], ref[c], 1) << "Y=" << k.y << " c=" << c;
        // The table holds ideal colours, so it gets a wider margin: its red is 255 where the
        // formula gives 254, and the converter may be 1 off from that.
        EXPECT_NEAR(p[c], (&k.b)[c], 2) << "Y=" << k.y << " c=" << c;
    }
    EXPECT_EQ(p[3], 255);
}

}  // namespace

TEST(GfxConvert, BgrRoundTripAndInPlaceReadBack) {
    const int w = 5, h = 3;
    std::vector<uint8_t> bgr(size_t(w * h * 3));
    // A step of 7 gives all 45 bytes different values, so a swapped channel or shifted pixel
    // cannot go unnoticed.
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i * 7 + 3);
    gfx::Surface s(w, h);
    gfx::ExpandBgrToBgra(bgr.data(), w * 3, w, h, s.View());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(0, std::memcmp(s.Row(y) + 4 * x, &bgr[size_t((y * w + x) * 3)], 3));
            EXPECT_EQ(s.Row(y)[4 * x + 3], 255);
        }
    std::vector<uint8_t> back(bgr.size());
    gfx::ReadBackBgr(s.View(), back.data(), w * 3);
    EXPECT_EQ(back, bgr);
    // In place, as a mapped read-back buffer is converted.
    gfx::ReadBackBgr(s.View(), s.Data(), w * 3);
    // Packing in place works from the front because pixel i is written at byte 3i and read from
    // 4i, so writing never overtakes reading. With a stride of 15 the rows join up and a single
    // comparison covers them.
    EXPECT_EQ(0, std::memcmp(s.Data(), bgr.data(), bgr.size()));
    // Other overlaps would read what was already overwritten: refused.
    gfx::Surface t(w, h);
    gfx::ExpandBgrToBgra(bgr.data(), w * 3, w, h, t.View());
    const gfx::Surface before = t;
    gfx::ReadBackBgr(t.View(), t.Data() + 4, w * 3);
    // A refused call must leave every pixel as it was, not stop halfway.
    for (int y = 0; y < h; ++y) EXPECT_EQ(0, std::memcmp(t.Row(y), before.Row(y), size_t(w) * 4));
}

TEST(GfxConvert, FlipAndMirror) {
    gfx::Surface s(3, 2);
    // Each pixel repeats its number in all four bytes: 0 1 2 above 3 4 5.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) std::memset(s.Row(y) + 4 * x, y * 3 + x, 4);
    gfx::FlipVertical(s.View());
    EXPECT_EQ(s.Row(0)[0], 3);
    EXPECT_EQ(s.Row(1)[8], 2);
    gfx::Mirror(s.View());
    // After the flip the rows are 3 4 5 and 0 1 2; mirroring turns them into 5 4 3 and 2 1 0. Byte
    // 8 is the third pixel, byte 4 the second.
    EXPECT_EQ(s.Row(0)[0], 5);
    EXPECT_EQ(s.Row(0)[8], 3);
    EXPECT_EQ(s.Row(1)[4], 1);
}

TEST(GfxConvert, Bt601StudioRangeKnownValues) {
    const int n = int(std::size(kKnown));
    // Each known colour fills one 2x2 block, so every layout carries one chroma pair per block.
    const int w = 2 * n, h = 2;
    std::vector<uint8_t> yPlane(static_cast<size_t>(w * h)), u(static_cast<size_t>(n)), v(static_cast<size_t>(n)),
        uv(static_cast<size_t>(2 * n)), yuy2(static_cast<size_t>(w * h * 2));
    for (int i = 0; i < n; ++i) {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) yPlane[size_t(y * w + 2 * i + x)] = uint8_t(kKnown[i].y);
        u[size_t(i)] = uint8_t(kKnown[i].u);
        v[size_t(i)] = uint8_t(kKnown[i].v);
        uv[size_t(2 * i)] = uint8_t(kKnown[i].u);
        uv[size_t(2 * i + 1)] = uint8_t(kKnown[i].v);
        for (int y = 0; y < 2; ++y) {
            // Block i starts at byte 4i of each line. YUY2 does not halve chroma vertically, so
            // both lines carry the same pair.
            uint8_t* q = &yuy2[size_t(y * w * 2 + 4 * i)];
            q[0] = q[2] = uint8_t(kKnown[i].y);
            q[1] = uint8_t(kKnown[i].u);
            q[3] = uint8_t(kKnown[i].v);
        }
    }
    gfx::Surface nv12(w, h), i420(w, h), packed(w, h);
    // The six colours make pictures 12 pixels wide: interleaved chroma needs 12 bytes a line, each
    // separate plane 6.
    gfx::Nv12ToBgra(yPlane.data(), w, uv.data(), 2 * n, w, h, nv12.View());
    gfx::I420ToBgra(yPlane.data(), w, u.data(), n, v.data(), n, w, h, i420.View());
    gfx::Yuy2ToBgra(yuy2.data(), w * 2, w, h, packed.View());
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                ExpectPixel(nv12, 2 * i + x, y, kKnown[i]);
                ExpectPixel(i420, 2 * i + x, y, kKnown[i]);
                ExpectPixel(packed, 2 * i + x, y, kKnown[i]);
            }
}
