/*
 * Runs the effects that read neighbouring pixels, along with the chain that combines them, on
 * synthetic surfaces. Expected results come from properties of the output such as its spread along
 * a row, from plain reference loops, or from running the same kernels by another path. Filled and
 * Noise supply starting pictures, and Channel reads single bytes in memory order: blue, green,
 * red, alpha. The last test runs an EffectChain and compares it with the kernels called one by
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "platform/gfx/blur.h"
#include "platform/gfx/blur_core.h"
#include "platform/gfx/directional_blur.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/effect_chain.h"
#include "platform/gfx/highlights_shadows.h"
#include "platform/gfx/morphology.h"
#include "platform/gfx/sharpen.h"
#include "platform/gfx/turbulence.h"

namespace gfx = platform::gfx;

namespace {

// Nothing is checked here, so x and y must lie inside the surface; PlainDirectionalBlur tests its
// sample positions before it calls this.
uint8_t Channel(const gfx::Surface& s, int x, int y, int c) { return s.Row(y)[4 * x + c]; }

gfx::Surface Filled(int w, int h, uint32_t argb) {
    gfx::Surface s(w, h);
    gfx::Clear(s.View(), argb);
    return s;
}

// The fixed seed gives the same picture on every run. Alpha is held at 255, so any colour level is
// valid premultiplied.
gfx::Surface Noise(int w, int h, unsigned seed) {
    gfx::Surface s(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = s.Row(y) + 4 * x;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(rng() & 0xFF);
            p[3] = 255;
        }
    return s;
}

// Mean and standard deviation of the green channel along a row, weighted by the levels.
std::pair<double, double> Spread(const gfx::Surface& s, int y) {
    // One pass is enough because the variance is the mean of the squares less the square of the
    // mean. Equal levels at x = 9 and x = 11 give a mean of 10 and 202 / 2 - 100 = 1, so a
    // deviation of 1. The row needs some non-zero green, or total would be 0 in the divisions.
    double total = 0, mean = 0, square = 0;
    for (int x = 0; x < s.Width(); ++x) {
        const double v = Channel(s, x, y, 1);
        total += v;
        mean += v * x;
        square += v * x * x;
    }
    mean /= total;
    return {mean, std::sqrt(square / total - mean * mean)};
}

}  // namespace

TEST(GaussianBlur, ImpulseLineSpreadsWithTheDeviation) {
    for (float sigma : {1.0f, 1.5f, 3.0f, 8.0f, 20.0f}) {
        // Column 100 is the exact middle of 201, which leaves 100 pixels on either side, five
        // deviations even at 20.
        gfx::Surface s = Filled(201, 9, 0);
        // The rows are identical and the edge is extended, so blurring down the columns changes
        // nothing and row 4 shows the horizontal spread alone.
        for (int y = 0; y < 9; ++y) std::memset(s.Row(y) + 4 * 100, 255, 4);
        gfx::GaussianBlur blur;
        blur.Apply(s.View(), s.View(), sigma, gfx::BlurEdge::Extend);
        const auto [mean, deviation] = Spread(s, 4);
        EXPECT_NEAR(mean, 100.0, 0.6) << sigma;
        // The three boxes come out a few percent narrow (a 20 deviation gives 19.2) and the
        // 8-bit tails lose a little more.
        EXPECT_NEAR(deviation, sigma, 0.1 * sigma + 0.2) << sigma;
        // Colour never exceeds alpha.
        for (int x = 0; x < 201; ++x) EXPECT_LE(Channel(s, x, 4, 1), Channel(s, x, 4, 3));
    }
}

TEST(GaussianBlur, FlatPictureStaysFlatInsideAndDarkensAtTheSoftBorder) {
    gfx::Surface s = Filled(120, 80, 0xFF808080u);
    gfx::GaussianBlur blur;
    gfx::Surface out(120, 80);
    // Without an edge argument the blur takes everything outside the picture as transparent.
    blur.Apply(s.View(), out.View(), 6.0f);
    EXPECT_NEAR(Channel(out, 60, 40, 1), 128, 1);
    EXPECT_NEAR(Channel(out, 60, 40, 3), 255, 1);
    // At the edge about half of the kernel lies on transparent black.
    EXPECT_NEAR(Channel(out, 0, 40, 3), 128, 12);
    // At a corner both directions lose about half, so roughly a quarter of the alpha is left: 255
    // / 4 is near 64.
    EXPECT_LT(Channel(out, 0, 0, 3), 90);
    // Drawn over opaque black the edge is darker than the middle.
    gfx::Surface canvas = Filled(120, 80, 0xFF000000u);
    gfx::DrawImage(canvas.View(), gfx::RectF::FromSize(120, 80), out.View(), gfx::RectF::FromSize(120, 80));
    // Half of 128 remains at the edge, about 64, which clears the margin of 40 below the middle.
    EXPECT_LT(Channel(canvas, 0, 40, 1), Channel(canvas, 60, 40, 1) - 40);
    // An extended edge does not darken.
    blur.Apply(s.View(), out.View(), 6.0f, gfx::BlurEdge::Extend);
    EXPECT_NEAR(Channel(out, 0, 0, 1), 128, 1);
    EXPECT_EQ(Channel(out, 0, 0, 3), 255);
}

TEST(GaussianBlur, PlaneAndTinyDeviations) {
    std::vector<uint8_t> plane(50 * 50, 0), out(50 * 50, 0);
    plane[25 * 50 + 25] = 255;
    gfx::GaussianBlur blur;
    // A deviation of 0.1 is too small to spread anything, so the plane must come back exactly.
    blur.ApplyPlane(plane.data(), 50, out.data(), 50, 50, 50, 0.1f);
    EXPECT_EQ(out, plane);
    blur.ApplyPlane(plane.data(), 50, out.data(), 50, 50, 50, 1.0f);
    // At deviation 1 the centre holds about 1 / (2 * pi) = 0.16 of the weight, and 0.16 * 255 is
    // near 41.
    EXPECT_GT(out[25 * 50 + 25], 30);
    EXPECT_LT(out[25 * 50 + 25], 50);
    // The kernel must be the same to the left and right, and the same down a column as along a
    // row.
    EXPECT_EQ(out[25 * 50 + 26], out[25 * 50 + 24]);
    EXPECT_EQ(out[26 * 50 + 25], out[25 * 50 + 26]);
}

// Angles turn anticlockwise on screen, so 45 degrees goes right and up, a step of (1, -1). The
// uneven angles are chosen to hit whole pixels: 26.565051 is the slope of one row per two columns.
TEST(DirectionalBlur, SpreadsOnlyAlongTheAngle) {
    struct Case {
        float angle;
        int dx, dy;  // a step along the blur line on screen (y down)
    } cases[] = {{0, 1, 0}, {90, 0, 1}, {45, 1, -1}, {135, 1, 1}, {180, 1, 0}, {26.565051f, 2, -1}, {116.565051f, 1, 2}};
    for (const Case& c : cases) {
        gfx::Surface s = Filled(121, 121, 0);
        std::memset(s.Row(60) + 4 * 60, 255, 4);
        gfx::DirectionalBlur blur;
        blur.Apply(s.View(), s.View(), 10.0f, c.angle);
        // Along the line the impulse is spread out; across it almost nothing arrives.
        const int along = Channel(s, 60 + 4 * c.dx, 60 + 4 * c.dy, 1) + Channel(s, 60 - 4 * c.dx, 60 - 4 * c.dy, 1);
        // Swapping the step to (dy, -dx) turns it by a quarter. For the step (2, -1) the two
        // samples are (56, 52) and (64, 68).
        const int across = Channel(s, 60 + 4 * c.dy, 60 - 4 * c.dx, 1) + Channel(s, 60 - 4 * c.dy, 60 + 4 * c.dx, 1);
        EXPECT_GT(along, 8) << c.angle;
        EXPECT_EQ(across, 0) << c.angle;
        // At 0 degrees a deviation of 10 leaves about 0.04 of the weight in the middle, so 255
        // falls to around 10.
        EXPECT_LT(Channel(s, 60, 60, 1), 40) << c.angle;
    }
}

TEST(DirectionalBlur, HorizontalMatchesTheRowBlurAndKeepsFlatAreas) {
    gfx::Surface s = Filled(200, 30, 0xFF604020u);
    gfx::DirectionalBlur blur;
    gfx::Surface out(200, 30);
    blur.Apply(s.View(), out.View(), 5.0f, 0.0f);
    // The side borders are about 20 deviations away, so the middle has to stay exact.
    EXPECT_EQ(Channel(out, 100, 15, 0), 0x20);
    EXPECT_EQ(Channel(out, 100, 0, 3), 255);  // no vertical spread
    EXPECT_LT(Channel(out, 0, 15, 3), 160);   // soft border along the line
    blur.Apply(s.View(), out.View(), 5.0f, 60.0f);
    // At 60 degrees one deviation covers 5 * 0.87 = 4.3 rows, which puts the top and bottom
    // borders about 3.5 deviations away; hence a tolerance of one level.
    EXPECT_NEAR(Channel(out, 100, 15, 1), 0x40, 1);
}

// The blur written plainly: bilinear samples (transparent outside) one row or column apart
// along the line, weighted by the three boxes' combined kernel.
gfx::Surface PlainDirectionalBlur(const gfx::Surface& src, float sigma, float angle) {
    const double c = std::cos(angle * M_PI / 180.0), s = std::sin(angle * M_PI / 180.0);
    // Stepping along the axis with the larger component keeps the sideways move per step at one
    // pixel or less, so no row or column on the way is skipped.
    const bool alongY = std::fabs(s) >= std::fabs(c);
    // One step of the line on screen (y down): a whole row, or a whole column.
    const double stepX = alongY ? -c / s : 1.0, stepY = alongY ? 1.0 : -s / c;
    // The kernel counts rows or columns and not distance along the line, so the deviation is
    // shortened to its share on that axis. For 12 at 70 degrees that is 12 * 0.94 = 11.3 rows.
    const auto plan = gfx::detail::MakeBlurPlan(float(sigma * (alongY ? std::fabs(s) : std::fabs(c))));
    // Maps an offset in steps to its weight, starting from a single weight of 1 and widened by one
    // box after another. Three boxes from -1 to 1 with scale 1/3 would give 1, 3, 6, 7, 6, 3, 1
    // over 27 at offsets -3 to 3.
    std::map<int, double> kernel{{0, 1.0}};
    for (int k = 0; k < 3; ++k) {
        // A separate map keeps a box from reading weights it has just written.
        std::map<int, double> wider;
        for (const auto& [at, w] : kernel)
            for (int m = plan.lo[k]; m <= plan.hi[k]; ++m) wider[at + m] += w * plan.scale[k];
        kernel = wider;
    }
    const auto level = [&](int x, int y, int ch) -> double {
        return x < 0 || y < 0 || x >= src.Width() || y >= src.Height() ? 0.0 : Channel(src, x, y, ch);
    };
    gfx::Surface out(src.Width(), src.Height());
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
            for (int ch = 0; ch < 4; ++ch) {
                double sum = 0;
                for (const auto& [m, w] : kernel) {
                    const double px = x + m * stepX, py = y + m * stepY;
                    // Floor, not truncation, is needed left of and above the picture: -0.25 must
                    // give x0 = -1 and fx = 0.75, so that three quarters come from column 0. One
                    // of fx and fy is 0 here, because one of the two steps is a whole pixel.
                    const int x0 = int(std::floor(px)), y0 = int(std::floor(py));
                    const double fx = px - x0, fy = py - y0;
                    sum += w * ((1 - fy) * ((1 - fx) * level(x0, y0, ch) + fx * level(x0 + 1, y0, ch)) +
                                fy * ((1 - fx) * level(x0, y0 + 1, ch) + fx * level(x0 + 1, y0 + 1, ch)));
                }
                out.Row(y)[4 * x + ch] = uint8_t(std::lround(sum));
            }
    return out;
}

TEST(DirectionalBlur, AgreesWithThePlainBlurOnPicturesWiderThanAStrip) {
    // Smooth bands and a hard-edged opaque block, wide enough for several column strips.
    gfx::Surface s(420, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 420; ++x) {
            uint8_t* p = s.Row(y) + 4 * x;
            const bool block = x >= 150 && x < 260 && y >= 40 && y < 110;
            // Outside the block alpha runs from 28 to 228, and the colour factors below stay
            // between 0 and 1, so no channel exceeds alpha.
            const uint8_t alpha = block ? 255 : uint8_t(128 + 100 * std::sin(x / 37.0) * std::cos(y / 23.0));
            p[0] = uint8_t(alpha * (0.5 + 0.5 * std::sin(y / 19.0)));
            p[1] = block ? 40 : uint8_t(alpha * (0.5 + 0.5 * std::cos(x / 29.0)));
            p[2] = uint8_t(alpha / 2);
            p[3] = alpha;
        }
    // 15 and 160 degrees take column steps in the plain version, 70 and 110 take row steps, and 45
    // lies on the boundary between the two.
    for (float angle : {15.0f, 45.0f, 70.0f, 110.0f, 160.0f}) {
        gfx::DirectionalBlur blur;
        gfx::Surface out(420, 150);
        blur.Apply(s.View(), out.View(), 12.0f, angle);
        const gfx::Surface plain = PlainDirectionalBlur(s, 12.0f, angle);
        int worst = 0;
        double total = 0;
        for (int y = 0; y < 150; ++y)
            for (int i = 0; i < 4 * 420; ++i) {
                const int d = std::abs(out.Row(y)[i] - plain.Row(y)[i]);
                worst = std::max(worst, d);
                total += d;
            }
        EXPECT_LE(worst, 4) << angle;
        // The mean catches small errors spread over the picture that the limit on the worst byte
        // lets through: one level off in a fifth of the bytes gives 0.2 and fails.
        EXPECT_LT(total / (150.0 * 4 * 420), 0.1) << angle;
    }
}

TEST(Morphology, ErodeTakesTheWindowMinimum) {
    gfx::Surface s = Noise(37, 23, 7);
    struct Size {
        int w, h;
    } sizes[] = {{1, 1}, {1, 6}, {3, 3}, {4, 2}, {10, 7}, {100, 100}};
    // The sizes cover odd and even windows, the 1 x 1 window that must copy the picture, and one
    // so large that it spans the whole picture from any pixel.
    for (const Size& k : sizes) {
        gfx::Morphology morphology;
        gfx::Surface out(37, 23);
        morphology.Erode(s.View(), out.View(), k.w, k.h);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                for (int c = 0; c < 4; ++c) {
                    int expected = 255;
                    // An even window reaches one pixel further right and down: width 4 takes one
                    // pixel to the left and two to the right. The window is cut off at the border,
                    // so nothing outside the picture enters the minimum and alpha stays 255.
                    for (int yy = std::max(0, y - (k.h - 1) / 2); yy <= std::min(22, y + k.h / 2); ++yy)
                        for (int xx = std::max(0, x - (k.w - 1) / 2); xx <= std::min(36, x + k.w / 2); ++xx)
                            expected = std::min<int>(expected, Channel(s, xx, yy, c));
                    ASSERT_EQ(Channel(out, x, y, c), expected) << k.w << "x" << k.h << " at " << x << "," << y;
                }
    }
}

TEST(Sharpen, FlatAreasStayAndEdgesGainContrast) {
    gfx::Surface s = Filled(20, 10, 0xFF808080u);
    // Three bytes per pixel are written, which leaves the alpha from Filled at 255.
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) std::memset(s.Row(y) + 4 * x, 0xC0, 3);
    gfx::Sharpen sharpen;
    gfx::Surface out(20, 10);
    sharpen.Apply(s.View(), out.View(), 0.0f);
    EXPECT_EQ(std::memcmp(out.Row(5), s.Row(5), 80), 0);
    sharpen.Apply(s.View(), out.View(), 5.0f);
    // Columns 3 and 16 are both seven pixels from the nearest pixel of the other level, out of
    // reach of the edge, so they must stay exact.
    EXPECT_EQ(Channel(out, 3, 5, 1), 0x80);
    EXPECT_EQ(Channel(out, 16, 5, 1), 0xC0);
    // On either side of the step the levels overshoot: the dark side gets darker than 0x80 and the
    // bright side brighter than 0xC0.
    EXPECT_LT(Channel(out, 9, 5, 1), 0x80);
    EXPECT_GT(Channel(out, 10, 5, 1), 0xC0);
    EXPECT_EQ(Channel(out, 10, 5, 3), 255);
    sharpen.Apply(s.View(), s.View(), 5.0f);  // in place gives the same
    EXPECT_EQ(std::memcmp(out.Row(5), s.Row(5), 80), 0);
}

TEST(HighlightsShadows, ZeroSettingsAreIdentityAndShadowsLiftDarkAreas) {
    gfx::Surface s = Noise(64, 48, 3);
    gfx::HighlightsShadows effect;
    gfx::Surface out(64, 48);
    // The first value in the braces acts on bright areas and the second on dark ones, as the calls
    // further down show.
    effect.Apply(s.View(), out.View(), {0, 0, 0, 2.0f});
    for (int y = 0; y < 48; ++y) EXPECT_EQ(std::memcmp(out.Row(y), s.Row(y), 64 * 4), 0);

    gfx::Surface dark = Filled(32, 32, 0xFF302820u);
    out.Resize(32, 32);
    effect.Apply(dark.View(), out.View(), {0, 0.8f, 0, 1.5f});
    // The ratio check that follows tells scaling from adding: 16 added to every channel would turn
    // 48 / 32 = 1.5 into 64 / 48 = 1.33, outside the tolerance of 0.1.
    EXPECT_GT(Channel(out, 16, 16, 1), 0x28 + 10);
    // Hue kept: channel ratios stay close.
    EXPECT_NEAR(double(Channel(out, 16, 16, 2)) / Channel(out, 16, 16, 0), 0x30 / double(0x20), 0.1);
    gfx::Surface bright = Filled(32, 32, 0xFFD0D0D0u);
    effect.Apply(bright.View(), out.View(), {-0.8f, 0, 0, 1.5f});
    EXPECT_LT(Channel(out, 16, 16, 1), 0xD0 - 10);
    effect.Apply(bright.View(), out.View(), {0.8f, 0, 0, 1.5f});
    EXPECT_GT(Channel(out, 16, 16, 1), 0xD0 + 10);
}

TEST(Turbulence, SameSeedSameFieldAndDisplacementMoves) {
    gfx::TurbulenceSettings settings;
    std::vector<uint8_t> a(80 * 60), b(80 * 60), c(80 * 60);
    gfx::TurbulenceAlpha(a.data(), 80, 80, 60, settings);
    gfx::TurbulenceAlpha(b.data(), 80, 80, 60, settings);
    EXPECT_EQ(a, b);
    settings.seed = 5;
    gfx::TurbulenceAlpha(c.data(), 80, 80, 60, settings);
    // Guards against a field that ignores its seed.
    EXPECT_NE(a, c);
    // Fractal noise stays around the middle level.
    long sum = 0;
    for (uint8_t v : a) sum += v;
    EXPECT_NEAR(double(sum) / a.size(), 127.5, 40);

    gfx::Surface src = Noise(80, 60, 11);
    gfx::Surface out(80, 60), again(80, 60);
    gfx::TurbulenceDisplacement displacement;
    displacement.Apply(src.View(), out.View(), 0.0f);
    for (int y = 0; y < 60; ++y) EXPECT_EQ(std::memcmp(out.Row(y), src.Row(y), 80 * 4), 0);
    displacement.Apply(src.View(), out.View(), 60.0f);
    // A second object is used so that agreement cannot come from a field kept in the first one.
    gfx::TurbulenceDisplacement other;
    other.Apply(src.View(), again.View(), 60.0f);
    int differing = 0;
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(std::memcmp(out.Row(y), again.Row(y), 80 * 4), 0);
        // Counts rows with at least one changed byte, so the limit of 30 asks for more than half
        // of the 60 rows.
        differing += std::memcmp(out.Row(y), src.Row(y), 80 * 4) != 0;
    }
    EXPECT_GT(differing, 30);
}

TEST(EffectChain, RunsTheSpatialKernelsInPlaceInListOrder) {
    namespace p = gfx::props;
    using Kind = gfx::EffectKind;
    const gfx::Surface original = Noise(64, 40, 5);
    gfx::Surface frame = original, expected = original;
    gfx::Effect blur(Kind::GaussianBlur), erode(Kind::Morphology), displace(Kind::DisplacementMap),
        noise(Kind::Turbulence), lut(Kind::LookupTable3D);
    blur.SetFloat(p::gaussian_blur::kStandardDeviation, 4);
    erode.SetFloat(p::morphology::kWidth, 3);
    erode.SetFloat(p::morphology::kHeight, 5);
    displace.SetFloat(p::displacement_map::kScale, 20);
    // Must equal the area given to settings below, or the chain and the direct call would build
    // different fields.
    noise.SetVector2(p::turbulence::kSize, 64, 40);
    // The noise effect is not in the list itself; it takes part only as the second input of the
    // displacement.
    displace.SetInputEffect(1, &noise);
    // The lookup effect has no table yet and must pass the frame through, since the expected
    // result has no step for it.
    gfx::Effect* list[] = {&blur, &erode, &displace, &lut};
    gfx::EffectChain chain;
    chain.Apply(list, frame.View());

    gfx::GaussianBlur b;
    // The direct calls repeat the list order. Blurring after eroding would give another picture.
    b.Apply(expected.View(), expected.View(), 4);
    gfx::Morphology m;
    m.Erode(expected.View(), expected.View(), 3, 5);
    gfx::Surface displaced(64, 40);
    gfx::TurbulenceSettings settings;
    settings.areaWidth = 64;
    settings.areaHeight = 40;
    gfx::TurbulenceDisplacement d;
    d.Apply(expected.View(), displaced.View(), 20, settings);
    for (int y = 0; y < 40; ++y) ASSERT_EQ(std::memcmp(frame.Row(y), displaced.Row(y), 64 * 4), 0) << y;

    // A table joins the chain once set: an inverting one.
    std::vector<float> table(8 * 4);
    // Entry i is 4 * red + 2 * green + blue. Entry 5 is red 1, green 0, blue 1, and its inverted
    // value is 0, 1, 0.
    for (int i = 0; i < 8; ++i) {
        table[4 * i + 0] = 1.0f - float(i / 4);
        table[4 * i + 1] = 1.0f - float(i / 2 % 2);
        table[4 * i + 2] = 1.0f - float(i % 2);
        table[4 * i + 3] = 1.0f;
    }
    auto inverting = std::make_shared<gfx::Lut3D>();
    ASSERT_TRUE(inverting->Set(2, table.data()));
    lut.SetLookupTable(inverting);
    gfx::Effect* only[] = {&lut};
    // The first run overwrote the frame, so it is restored before the same chain is used again
    // with another list.
    frame = original;
    chain.Apply(only, frame.View());
    // The noise is opaque, so alpha scales nothing and the inverse is exactly 255 less the level.
    EXPECT_EQ(frame.Row(3)[4 * 9 + 1], 255 - original.Row(3)[4 * 9 + 1]);
}
