/*
 * Draws small pictures through DrawImage and compares the pixels with worked-out values or with a
 * second drawing. An opaque mask changes nothing visible but sends a draw down the general path,
 * so many tests run the same draw with and without it and expect matching results. Others pin down
 * sampling positions, clipping, the composite modes, opacity and premultiplied alpha. Random
 * pictures come from fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/gfx/draw.h"

namespace gfx = platform::gfx;

namespace {

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble. On
// a little-endian machine the value reads as 0xAARRGGBB, so channel 0 is blue and channel 3 alpha.
uint32_t Px(const gfx::Surface& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.Row(y) + 4 * x, 4);
    return v;
}
void SetPx(gfx::Surface& s, int x, int y, uint32_t v) { std::memcpy(s.Row(y) + 4 * x, &v, 4); }
uint8_t Channel(const gfx::Surface& s, int x, int y, int c) { return s.Row(y)[4 * x + c]; }

// Opaque grey levels along x.
gfx::Surface Gradient(std::initializer_list<uint8_t> levels) {
    // One row high; red, green and blue are equal, so a test may look at any colour channel.
    gfx::Surface s(int(levels.size()), 1);
    int x = 0;
    for (uint8_t v : levels) SetPx(s, x++, 0, 0xFF000000u | v << 16 | v << 8 | v);
    return s;
}

// Every pixel different, opaque.
gfx::Surface Numbered(int w, int h) {
    // Red follows the column, blue the row and green both, so a shift or swap shows. Pixel (2, 1)
    // is 0xFF032102. Counting from 1 keeps red and blue off zero.
    gfx::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPx(s, x, y, 0xFF000000u | uint32_t(x * 16 + y) << 8 | uint32_t(x + 1) << 16 | uint32_t(y + 1));
    return s;
}

const uint8_t kFull = 255;
// The mask is spread over the destination, so one pixel serves every target size. The view only
// points at kFull, which is why that is a named constant.
const gfx::MaskView kOpaqueMask{&kFull, 1, 1, 1};  // forces the general path

}  // namespace

TEST(GfxDraw, LinearSamplesPixelCentresOnBothPaths) {
    const gfx::Surface src = Gradient({0, 255});
    for (const gfx::MaskView* mask : {static_cast<const gfx::MaskView*>(nullptr), &kOpaqueMask}) {
        gfx::Surface dst(4, 1);
        gfx::Clear(dst.View(), 0);
        gfx::DrawOptions o;
        o.mask = mask;
        gfx::DrawImage(dst.View(), {0, 0, 4, 1}, src.View(), {0, 0, 2, 1}, o);
        // Destination centres map to source positions 0.25, 0.75, 1.25 and 1.75, while the source
        // centres lie at 0.5 and 1.5. The outer two clamp to 0 and 255; the inner two lie a
        // quarter and three quarters of the way, giving 64 and 191.
        const int expected[4] = {0, 64, 191, 255};
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(Channel(dst, x, 0, 0), expected[x], 1) << "x=" << x << (mask ? " general" : " fast");
            // Edge samples must repeat the border pixel; blending with transparency outside the
            // picture would lower alpha.
            EXPECT_EQ(Channel(dst, x, 0, 3), 255);
        }
    }
}

TEST(GfxDraw, HalfPixelDestinationOffset) {
    const gfx::Surface src = Gradient({0, 255});
    gfx::Surface dst(3, 1);
    gfx::Clear(dst.View(), 0x00000000);
    // Centres 0.5 and 1.5 lie inside [0.5, 2.5); 2.5 does not.
    gfx::DrawImage(dst.View(), {0.5f, 0, 2.5f, 1}, src.View(), {0, 0, 2, 1});
    EXPECT_EQ(Channel(dst, 0, 0, 1), 0);
    // Centre 1.5 maps to source position 1.0, midway between the two pixel centres, hence about
    // 127.5.
    EXPECT_NEAR(Channel(dst, 1, 0, 1), 128, 1);
    // The right edge is exclusive, so a centre lying exactly on it stays untouched.
    EXPECT_EQ(Px(dst, 2, 0), 0u);
    // Nearest at a half-pixel source offset picks the pixel under the mapped centre.
    gfx::DrawOptions nearest;
    nearest.interpolation = gfx::Interpolation::Nearest;
    gfx::Clear(dst.View(), 0);
    // The centre 0.5 maps to 0.6 + 0.5 = 1.1, which falls in the second pixel; rounding the offset
    // down first would wrongly pick the first.
    gfx::DrawImage(dst.View(), {0, 0, 1, 1}, src.View(), {0.6f, 0, 1.6f, 1}, nearest);
    EXPECT_EQ(Channel(dst, 0, 0, 0), 255);
}

TEST(GfxDraw, NearestUpscaleRepeatsBlocks) {
    const gfx::Surface src = Numbered(2, 2);
    gfx::Surface dst(4, 4);
    gfx::DrawOptions o;
    o.interpolation = gfx::Interpolation::Nearest;
    gfx::DrawImage(dst.View(), {0, 0, 4, 4}, src.View(), {0, 0, 2, 2}, o);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, x / 2, y / 2));
}

TEST(GfxDraw, ClipsOnEveryEdge) {
    const gfx::Surface src = Numbered(4, 4);
    struct Case {
        const char* name;
        // An offset of -1 also marks the case that is drawn at double size, from -1 to 7, so that
        // it passes all four edges of the 6x6 target at once.
        int dx, dy;
    } cases[] = {{"left", -2, 1}, {"top", 1, -3}, {"right", 4, 0}, {"bottom", 0, 5}, {"all", -1, -1}};
    for (const Case& c : cases) {
        for (bool general : {false, true}) {
            gfx::Surface dst(6, 6);
            // A background that is neither black nor opaque shows a stray write as well as a stray
            // blend.
            gfx::Clear(dst.View(), 0x11223344);
            gfx::DrawOptions o;
            if (general) o.mask = &kOpaqueMask;
            const float l = float(c.dx), t = float(c.dy);
            const float r = c.dx + (c.dx == -1 ? 8.0f : 4.0f), b = c.dy + (c.dy == -1 ? 8.0f : 4.0f);
            gfx::DrawImage(dst.View(), {l, t, r, b}, src.View(), {0, 0, 4, 4}, o);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x) {
                    // Maps the target pixel's centre back into the source, independently of the
                    // code under test. For "left" at x = 0 this gives 2.5, so source column 2 is
                    // expected.
                    const float sx = (x + 0.5f - l) * 4 / (r - l), sy = (y + 0.5f - t) * 4 / (b - t);
                    const bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                    if (!inside) {
                        // Pixels outside the picture must keep the background bit for bit.
                        EXPECT_EQ(Px(dst, x, y), 0x11223344u) << c.name << " " << x << "," << y;
                    } else if (c.dx != -1) {
                        // At double size the default linear sampling blends neighbours, so no
                        // single source pixel can be expected there.
                        EXPECT_EQ(Px(dst, x, y), Px(src, int(sx), int(sy))) << c.name << " " << x << "," << y;
                    }
                }
        }
    }
    // The clip rectangle cuts as the picture's edges do.
    gfx::Surface dst(4, 4);
    gfx::Clear(dst.View(), 0);
    gfx::DrawOptions clipped;
    // This rectangle is position and size, so it covers 1 to 2 on both axes, whereas the draw
    // rectangles give their four edges.
    clipped.clip = gfx::RectI{1, 1, 2, 2};
    gfx::DrawImage(dst.View(), {0, 0, 4, 4}, src.View(), {0, 0, 4, 4}, clipped);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Px(dst, x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? Px(src, x, y) : 0u);
}

TEST(GfxDraw, SourceOutsideThePictureIsTransparent) {
    const gfx::Surface src = Numbered(4, 4);
    for (auto composite : {gfx::Composite::SourceOver, gfx::Composite::Copy}) {
        gfx::Surface dst(6, 4);
        gfx::Clear(dst.View(), 0xFF0000FF);
        gfx::DrawOptions o;
        o.composite = composite;
        // The source rectangle starts two columns left of the picture and has the target's size,
        // so the draw is an unscaled shift by two.
        gfx::DrawImage(dst.View(), {0, 0, 6, 4}, src.View(), {-2, 0, 4, 4}, o);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(Px(dst, x, y), composite == gfx::Composite::Copy ? 0u : 0xFF0000FFu);
            for (int x = 2; x < 6; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, x - 2, y));
        }
    }
}

TEST(GfxDraw, OpacityMaskAndPremultipliedOver) {
    gfx::Surface red(2, 2), dst(2, 2);
    gfx::Clear(red.View(), 0xFFFF0000);
    gfx::Clear(dst.View(), 0xFF0000FF);
    const uint8_t maskBytes[2] = {0, 255};
    // One row of two values is spread over a 2x2 target, so the left column is masked out in both
    // rows.
    const gfx::MaskView mask{maskBytes, 2, 1, 2};
    gfx::DrawOptions o;
    o.opacity = 0.5f;
    o.mask = &mask;
    gfx::DrawImage(dst.View(), {0, 0, 2, 2}, red.View(), {0, 0, 2, 2}, o);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(Px(dst, 0, y), 0xFF0000FFu);  // masked out
        // Half opacity mixes red over blue: about 128 red, the remaining 127 blue, and alpha stays
        // full.
        EXPECT_NEAR(Channel(dst, 1, y, 2), 128, 1);
        EXPECT_NEAR(Channel(dst, 1, y, 0), 127, 1);
        EXPECT_EQ(Channel(dst, 1, y, 3), 255);
    }
    // A half-transparent premultiplied source over opaque white.
    gfx::Surface half(1, 1), white(1, 1);
    SetPx(half, 0, 0, 0x80000080);  // blue at alpha 128, premultiplied
    gfx::Clear(white.View(), 0xFFFFFFFF);
    gfx::DrawImage(white.View(), {0, 0, 1, 1}, half.View(), {0, 0, 1, 1});
    // The source's blue of 128 is added to white scaled by 127/255, which gives 128 + 127 = 255.
    // Multiplying by alpha once more would leave blue too dark.
    EXPECT_EQ(Channel(white, 0, 0, 0), 255);
    EXPECT_NEAR(Channel(white, 0, 0, 1), 127, 1);
    EXPECT_EQ(Channel(white, 0, 0, 3), 255);
}

TEST(GfxDraw, ScaledFastPathAgreesWithGeneralPath) {
    // Alpha is fully opaque throughout this picture; translucent sources are compared in a later
    // test.
    std::mt19937 rng(7);
    gfx::Surface src(37, 23);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) SetPx(src, x, y, 0xFF000000u | (rng() & 0xFFFFFF));
    for (auto interp : {gfx::Interpolation::Nearest, gfx::Interpolation::Linear, gfx::Interpolation::Cubic}) {
        // One size enlarges the 33x21 cut-out and the other shrinks it, so both directions of
        // scaling are compared.
        for (gfx::SizeI size : {gfx::SizeI{80, 50}, gfx::SizeI{15, 9}}) {
            gfx::Surface fast(size.width, size.height), general(size.width, size.height);
            gfx::DrawOptions o;
            o.interpolation = interp;
            // The cut-out stays clear of the picture's border, so samples near its edges have real
            // neighbours beyond it.
            gfx::DrawImage(fast.View(), gfx::RectF::FromSize(size.width, size.height), src.View(), {2, 1, 35, 22}, o);
            o.mask = &kOpaqueMask;
            gfx::DrawImage(general.View(), gfx::RectF::FromSize(size.width, size.height), src.View(), {2, 1, 35, 22}, o);
            int worst = 0;
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < 4 * size.width; ++x)
                    worst = std::max(worst, std::abs(int(fast.Row(y)[x]) - int(general.Row(y)[x])));
            // Nearest only copies pixels and must match exactly; the filtering modes may round
            // differently by up to two levels.
            EXPECT_LE(worst, interp == gfx::Interpolation::Nearest ? 0 : 2) << int(interp) << " " << size.width;
        }
    }
}

// A picture its caller marks opaque is drawn as the same picture found opaque by looking: placed
// whole, offset, scaled into the target, scaled past its edges, enlarged beyond the scratch
// picture's limit, cut out, and in each interpolation.
TEST(GfxDraw, PictureMarkedOpaqueDrawsAsTheScannedOne) {
    const gfx::Surface src = Numbered(24, 16);
    struct Case {
        gfx::RectF dst;
        gfx::RectF cut;
    };
    const Case cases[] = {
        {{0, 0, 24, 16}, {0, 0, 24, 16}},    {{-5, 3, 19, 19}, {0, 0, 24, 16}},  {{0, 0, 20, 12}, {0, 0, 24, 16}},
        {{-7, -2, 40, 30}, {0, 0, 24, 16}},  {{-300, -300, 400, 400}, {0, 0, 24, 16}},
        {{2, 2, 14, 10}, {4, 2, 16, 10}},    {{0.5f, 0.25f, 19.5f, 11.0f}, {0, 0, 24, 16}},
    };
    for (const Case& c : cases) {
        for (auto interp : {gfx::Interpolation::Nearest, gfx::Interpolation::Linear, gfx::Interpolation::Cubic}) {
            gfx::Surface scanned(20, 12), marked(20, 12);
            // The target starts at alpha 128, so wherever the picture is less than opaque the
            // result falls short of 255 and is counted.
            gfx::Clear(scanned.View(), 0x80402010);
            gfx::Clear(marked.View(), 0x80402010);
            gfx::DrawOptions o;
            o.interpolation = interp;
            gfx::DrawImage(scanned.View(), c.dst, src.View(), c.cut, o);
            // The first draw has to come before this: it runs without the flag and serves as the
            // reference, and nothing else in the options changes.
            o.sourceOpaque = true;
            gfx::DrawImage(marked.View(), c.dst, src.View(), c.cut, o);
            int different = 0, translucent = 0;
            for (int y = 0; y < 12; ++y) {
                // Counts differing rows rather than pixels, which keeps a failure to one message
                // per case and interpolation.
                different += std::memcmp(scanned.Row(y), marked.Row(y), 20 * 4) != 0;
                for (int x = 0; x < 20; ++x) translucent += Channel(marked, x, y, 3) != 255;
            }
            EXPECT_EQ(different, 0) << c.dst.left << "," << c.dst.top << " interpolation " << int(interp);
            // Where the picture covers the whole target, scaling has kept it opaque.
            if (c.dst.left <= 0 && c.dst.top <= 0 && c.dst.right >= 20 && c.dst.bottom >= 12) {
                EXPECT_EQ(translucent, 0) << c.dst.left << "," << c.dst.top << " interpolation " << int(interp);
            }
        }
    }
}

TEST(GfxDraw, FractionalLinearDrawMatchesGeneralPathOnEveryPixel) {
    // Premultiplied noise with varied alpha: every edge row and column tells.
    std::mt19937 rng(5);
    // The generator is captured by reference, so each call continues the sequence and returns a
    // different picture. Changing the order of the calls changes the test data.
    auto noise = [&](int w, int h) {
        gfx::Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* px = s.Row(y) + 4 * x;
                // About two thirds of the pixels are opaque and the rest take any alpha from 0 to
                // 255.
                px[3] = uint8_t(rng() % 3 ? 255 : rng() % 256);
                // The remainder by alpha + 1 keeps each colour at or below alpha, as premultiplied
                // pixels require; alpha 0 forces black.
                for (int c = 0; c < 3; ++c) px[c] = uint8_t(rng() % (px[3] + 1));
            }
        return s;
    };
    const gfx::Surface large = noise(64, 48), small = noise(5, 4);
    struct Case {
        const char* name;
        const gfx::Surface& src;
        gfx::RectF srcRect, dstRect;
    } cases[] = {
        {"tiny", large, {0, 0, 64, 48}, {0.37f, 0.81f, 3.7f, 2.4f}},
        {"preview", large, {0, 0, 64, 48}, {0.78f, 0.0f, 23.22f, 17.0f}},
        {"cut-out", large, {1.5f, 0.25f, 60.5f, 40.75f}, {1.3f, 0.6f, 20.9f, 16.45f}},
        {"up-scaled", small, {0, 0, 5, 4}, {0.3f, 0.6f, 41.9f, 33.25f}},
        {"beyond edges", small, {-0.5f, 0, 5.5f, 4}, {-3.4f, -2.2f, 30.6f, 40.9f}},
    };
    for (const Case& c : cases)
        for (auto composite : {gfx::Composite::SourceOver, gfx::Composite::Copy})
            for (float opacity : {1.0f, 0.6f}) {
                gfx::Surface fast = noise(26, 36), general(26, 36);
                // Both targets need the same noisy background, because SourceOver and partial
                // opacity let it into the result.
                gfx::CopyImage(fast.View(), general.View());
                gfx::DrawOptions o;
                o.composite = composite;
                o.opacity = opacity;
                gfx::DrawImage(fast.View(), c.dstRect, c.src.View(), c.srcRect, o);
                // Only the mask is added between the two draws, so a difference can come from the
                // choice of path alone.
                o.mask = &kOpaqueMask;
                gfx::DrawImage(general.View(), c.dstRect, c.src.View(), c.srcRect, o);
                // The fast rows take the same integer sums, so not even rounding differs.
                for (int y = 0; y < 36; ++y)
                    for (int x = 0; x < 26; ++x)
                        ASSERT_EQ(Px(fast, x, y), Px(general, x, y))
                            << c.name << " composite " << int(composite) << " opacity " << opacity << " at " << x
                            << "," << y;
            }
}

TEST(GfxDraw, CubicOvershootStaysPremultiplied) {
    // Random premultiplied pixels ring under bicubic upscaling; no colour may end above alpha.
    std::mt19937 rng(11);
    gfx::Surface src(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* px = src.Row(y) + 4 * x;
            // Opaque pixels next to ones with alpha below 64 give steep steps, where the negative
            // lobes of the cubic filter overshoot most.
            px[3] = uint8_t(rng() % 2 ? 255 : rng() % 64);
            for (int c = 0; c < 3; ++c) px[c] = uint8_t(rng() % (px[3] + 1));
        }
    for (auto composite : {gfx::Composite::Copy, gfx::Composite::SourceOver}) {
        // Both paths have to limit the overshoot, since each may do its own filtering.
        for (const gfx::MaskView* mask : {static_cast<const gfx::MaskView*>(nullptr), &kOpaqueMask}) {
            gfx::Surface dst(37, 29);
            gfx::Clear(dst.View(), 0);
            gfx::DrawOptions o;
            o.interpolation = gfx::Interpolation::Cubic;
            o.composite = composite;
            o.mask = mask;
            gfx::DrawImage(dst.View(), {0, 0, 37, 29}, src.View(), {0, 0, 8, 8}, o);
            // A colour above its alpha is not a valid premultiplied pixel and could push a later
            // blend past 255, so every pixel is checked, not just a sample.
            for (int y = 0; y < 29; ++y)
                for (int x = 0; x < 37; ++x)
                    for (int c = 0; c < 3; ++c) ASSERT_LE(Channel(dst, x, y, c), Channel(dst, x, y, 3)) << x << "," << y;
        }
    }
}
