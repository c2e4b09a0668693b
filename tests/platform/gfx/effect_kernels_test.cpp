/*
 * Checks the image effects by running them through EffectChain on small pictures and comparing the
 * resulting bytes with the same maths written in float. The reference side is built from Formula
 * functions over red, green and blue in 0..1: PerChannel wraps a curve, Matrix a 3x3 colour mix,
 * and Mul joins two mixes into one. WorstError takes a chain and such a Formula, and returns the
 * largest difference in 8-bit levels. The tests accept a difference of 1 for rounding, and demand
 * exact bytes where an effect is set to do nothing. The remaining tests cover the vignette, which
 * depends on position, and the property setters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "platform/gfx/effect_chain.h"

namespace gfx = platform::gfx;
namespace p = gfx::props;
using Kind = gfx::EffectKind;

namespace {

// Every level on every channel, then random colours; opaque.
gfx::Surface TestImage() {
    gfx::Surface s(256, 4);
    // The fixed seed gives the same colours on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* px = s.Row(y) + 4 * x;
            if (y == 0) {
                // In row 0 the column is the grey level: pixel 100 holds 100 in all three colours.
                // The contrast test looks levels up by column and relies on this.
                px[0] = px[1] = px[2] = uint8_t(x);
            } else {
                px[0] = uint8_t(rng());
                px[1] = uint8_t(rng());
                px[2] = uint8_t(rng());
            }
            // At full alpha the premultiplied and the straight colour are the same, so the
            // formulas need not deal with alpha.
            px[3] = 255;
        }
    return s;
}

using Rgb = std::array<float, 3>;
using Formula = std::function<Rgb(Rgb)>;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The contrast S-curve: two quadratic pieces through mid-grey with slope 1 + k there.
float ContrastRef(float k, float x) {
    // For the darker half. At t = 0.5 it gives k/2 + (1 - k)/2 = 0.5 for any k, so the two halves
    // meet. With k = 1 it is 2t², and level 64 (0.251) becomes 0.126, which is 32.
    const auto dark = [k](float t) { return 2 * k * t * t + (1 - k) * t; };
    // The bright half is the dark half turned around mid-grey, so 1 maps to 1 just as 0 maps to 0.
    return x <= 0.5f ? dark(x) : 1 - dark(1 - x);
}
// Builds a Formula from a curve that gets the channel number, 0 red, 1 green, 2 blue, and its
// value. The result is clamped here, so curves such as 1.7 * c may run past 1.
Formula PerChannel(std::function<float(int, float)> f) {
    return [f](Rgb c) { return Rgb{Clamp01(f(0, c[0])), Clamp01(f(1, c[1])), Clamp01(f(2, c[2]))}; };
}
// Row k of the matrix gives output channel k from the red, green and blue inputs. Clamping comes
// after the whole sum, so negative weights and partial sums above 1 still count in full.
Formula Matrix(std::array<std::array<float, 3>, 3> m) {
    return [m](Rgb c) {
        Rgb o;
        for (int k = 0; k < 3; ++k) o[size_t(k)] = Clamp01(m[size_t(k)][0] * c[0] + m[size_t(k)][1] * c[1] + m[size_t(k)][2] * c[2]);
        return o;
    };
}

// Runs the chain and compares every pixel with the float formula.
int WorstError(std::vector<gfx::Effect*> chain, const Formula& f) {
    // Apply writes into the picture it is given, so the input has to be copied before the run.
    gfx::Surface img = TestImage();
    const gfx::Surface ref = img;
    gfx::EffectChain runner;
    runner.Apply(chain, img.View());
    int worst = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            const uint8_t* in = ref.Row(y) + 4 * x;
            const uint8_t* out = img.Row(y) + 4 * x;
            // Pixels are stored blue, green, red, alpha, while formulas take red first, hence the
            // reversed indices here and the 2 - c below.
            const Rgb expected = f({in[2] / 255.0f, in[1] / 255.0f, in[0] / 255.0f});
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(out[2 - c]) - int(std::lround(expected[size_t(c)] * 255))));
            // These chains change colours only, so an opaque pixel has to stay opaque.
            EXPECT_EQ(out[3], 255);
        }
    return worst;
}

// The weights add up to 1, which is what keeps greys unchanged in SaturateRef.
const std::array<float, 3> kLuma{0.213f, 0.715f, 0.072f};

// Blends between the weighted grey (s = 0) and the identity (s = 1); above 1 it pushes colours
// away from grey. For s = 1.6 the red row is 0.213 * -0.6 + 1.6 = 1.472, then -0.429 and -0.043,
// which again add up to 1.
std::array<std::array<float, 3>, 3> SaturateRef(float s) {
    std::array<std::array<float, 3>, 3> m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[size_t(i)][size_t(j)] = kLuma[size_t(j)] * (1 - s) + (i == j ? s : 0);
    return m;
}

// Each row is the grey weights plus a cosine and a sine part. Both parts add up to 0 along a row,
// so greys stay at every angle, and at 0 degrees the matrix is the identity.
std::array<std::array<float, 3>, 3> HueRef(float deg) {
    const float r = deg * std::numbers::pi_v<float> / 180, c = std::cos(r), s = std::sin(r);
    return {{{0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f},
             {0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f},
             {0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f}}};
}

// The product a * b applies b first: Mul(HueRef(45), SaturateRef(0.6f)) saturates and then turns
// the hue. Swapping the arguments describes another chain.
std::array<std::array<float, 3>, 3> Mul(const std::array<std::array<float, 3>, 3>& a, const std::array<std::array<float, 3>, 3>& b) {
    // Has to start at zero because the loops add into it.
    std::array<std::array<float, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[size_t(i)][size_t(j)] += a[size_t(i)][size_t(k)] * b[size_t(k)][size_t(j)];
    return r;
}

}  // namespace

TEST(GfxEffectKernels, NeutralValuesLeaveThePictureUntouched) {
    std::vector<float> ramp;
    // One entry for each level. A discrete table of n entries picks entry floor(c * n), at most n
    // - 1, so with 256 entries level v finds v / 255, its own value.
    for (int k = 0; k < 256; ++k) ramp.push_back(float(k) / 255.0f);
    struct Case {
        Kind kind;
        // An empty setter means that the effect's defaults must already be neutral. The other
        // effects need a value, for instance the discrete table, whose default is a threshold.
        std::function<void(gfx::Effect&)> set;
    } const cases[] = {
        {Kind::Contrast, [](gfx::Effect&) {}},
        {Kind::Brightness, [](gfx::Effect&) {}},
        {Kind::GammaTransfer, [](gfx::Effect&) {}},
        {Kind::Saturation, [](gfx::Effect& e) { e.SetFloat(p::saturation::kSaturation, 1); }},
        {Kind::DiscreteTransfer, [&](gfx::Effect& e) {
             for (uint32_t t : {p::transfer_table::kRedTable, p::transfer_table::kGreenTable, p::transfer_table::kBlueTable})
                 e.SetValue(t, ramp);
         }},
        {Kind::LinearTransfer, [](gfx::Effect&) {}},
        {Kind::TableTransfer, [](gfx::Effect&) {}},
        {Kind::HueRotation, [](gfx::Effect&) {}},
        {Kind::Exposure, [](gfx::Effect&) {}},
        {Kind::Sepia, [](gfx::Effect& e) { e.SetFloat(p::sepia::kIntensity, 0); }},
        {Kind::TemperatureTint, [](gfx::Effect&) {}},
        {Kind::Vignette, [](gfx::Effect& e) { e.SetFloat(p::vignette::kStrength, 0); }},
    };
    for (const Case& c : cases) {
        gfx::Effect e(c.kind);
        c.set(e);
        gfx::Surface img = TestImage();
        // Half-transparent and transparent pixels too.
        img.Row(1)[3] = 128;
        // Premultiplied colours cannot exceed their alpha, so the random colour is cut to 128 to
        // keep the pixel valid.
        img.Row(1)[0] = std::min<uint8_t>(img.Row(1)[0], 128);
        img.Row(1)[1] = std::min<uint8_t>(img.Row(1)[1], 128);
        img.Row(1)[2] = std::min<uint8_t>(img.Row(1)[2], 128);
        std::memset(img.Row(2), 0, 4);
        const gfx::Surface before = img;
        gfx::EffectChain chain;
        gfx::Effect* list[] = {&e};
        // The rows are then compared byte for byte, not within 1, so even a rounding change on a
        // neutral setting fails.
        chain.Apply(list, img.View());
        for (int y = 0; y < img.Height(); ++y)
            ASSERT_EQ(0, std::memcmp(img.Row(y), before.Row(y), 256 * 4)) << "kind " << int(c.kind) << " row " << y;
    }
    // Invert has no parameters: twice is the identity.
    gfx::Effect invert(Kind::Invert);
    gfx::Surface img = TestImage();
    const gfx::Surface before = img;
    gfx::EffectChain chain;
    // The same effect object may stand in a chain more than once; 255 - (255 - v) gives back v
    // without rounding.
    gfx::Effect* twice[] = {&invert, &invert};
    chain.Apply(twice, img.View());
    EXPECT_EQ(0, std::memcmp(img.Row(3), before.Row(3), 256 * 4));
}

TEST(GfxEffectKernels, EachKernelMatchesItsFloatFormula) {
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(gfx::Effect&)> set;
        Formula formula;
    };
    // The setters hold these two by reference, so they have to live until the loop below has run.
    const std::vector<float> discrete{1.0f, 0.5f, 0.0f}, table{0.2f, 0.9f, 0.4f};
    const Case cases[] = {
        {"contrast+", Kind::Contrast, [](gfx::Effect& e) { e.SetFloat(p::contrast::kContrast, 0.4f); },
         PerChannel([](int, float c) { return ContrastRef(0.4f, c); })},
        {"contrast-", Kind::Contrast, [](gfx::Effect& e) { e.SetFloat(p::contrast::kContrast, -1); },
         PerChannel([](int, float c) { return ContrastRef(-1, c); })},
        {"brightness dark", Kind::Brightness, [](gfx::Effect& e) { e.SetVector2(p::brightness::kWhitePoint, 1, 0.4f); },
         PerChannel([](int, float c) { return 0.4f * c; })},
        {"brightness lift", Kind::Brightness, [](gfx::Effect& e) { e.SetVector2(p::brightness::kBlackPoint, 0, 0.6f); },
         PerChannel([](int, float c) { return 0.6f + 0.4f * c; })},
        {"colour balance", Kind::GammaTransfer,
         [](gfx::Effect& e) {
             e.SetFloat(p::gamma_transfer::kRedAmplitude, 0);
             e.SetFloat(p::gamma_transfer::kBlueAmplitude, 1.7f);
         },
         PerChannel([](int ch, float c) { return ch == 0 ? 0 : ch == 2 ? 1.7f * c : c; })},
        {"gamma", Kind::GammaTransfer,
         [](gfx::Effect& e) {
             for (uint32_t i : {p::gamma_transfer::kRedExponent, p::gamma_transfer::kGreenExponent, p::gamma_transfer::kBlueExponent})
                 e.SetFloat(i, 0.5f);
         },
         PerChannel([](int, float c) { return std::sqrt(c); })},
        {"saturation", Kind::Saturation, [](gfx::Effect& e) { e.SetFloat(p::saturation::kSaturation, 1.6f); },
         Matrix(SaturateRef(1.6f))},
        {"discrete", Kind::DiscreteTransfer, [&](gfx::Effect& e) { e.SetValue(p::transfer_table::kRedTable, discrete); },
         // The other channels keep the default table (0, 1): a threshold at one half.
         PerChannel([](int ch, float c) {
             // Three entries split the range into thirds. Red level 100 is 0.392, in the second
             // third, so it becomes 0.5, or 128.
             return ch == 0 ? (c < 1.0f / 3 ? 1.0f : c < 2.0f / 3 ? 0.5f : 0.0f) : (c < 0.5f ? 0.0f : 1.0f);
         })},
        {"linear", Kind::LinearTransfer,
         [](gfx::Effect& e) {
             e.SetFloat(p::linear_transfer::kGreenSlope, 0.5f);
             e.SetFloat(p::linear_transfer::kGreenYIntercept, 0.3f);
         },
         PerChannel([](int ch, float c) { return ch == 1 ? 0.5f * c + 0.3f : c; })},
        {"table", Kind::TableTransfer, [&](gfx::Effect& e) { e.SetValue(p::transfer_table::kBlueTable, table); },
         PerChannel([](int ch, float c) {
             if (ch != 2) return c;
             // Three entries make two straight pieces that meet at c = 0.5: from 0.2 up to 0.9,
             // then down to 0.4. At c = 0.25 the result is 0.2 + 0.5 * 0.7 = 0.55.
             return c < 0.5f ? 0.2f + c * 2 * 0.7f : 0.9f - (c - 0.5f) * 2 * 0.5f;
         })},
        {"hue", Kind::HueRotation, [](gfx::Effect& e) { e.SetFloat(p::hue_rotation::kAngle, 120); }, Matrix(HueRef(120))},
        {"posterize", Kind::Posterize, [](gfx::Effect& e) { e.SetUInt(p::posterize::kRedValueCount, 3); },
         PerChannel([](int ch, float c) {
             // Only red is set to 3 values; green and blue show the default of 4.
             const int n = ch == 0 ? 3 : 4;
             // White gives floor(1 * n) = n, one past the last step, hence the min. With n = 3,
             // level 100 gives floor(1.18) = 1, and 1 / 2 is 128.
             return std::min(std::floor(c * n), float(n - 1)) / float(n - 1);
         })},
        {"exposure", Kind::Exposure, [](gfx::Effect& e) { e.SetFloat(p::exposure::kExposureValue, -1.5f); },
         PerChannel([](int, float c) { return c * std::exp2(-1.5f); })},
        {"grayscale", Kind::Grayscale, [](gfx::Effect&) {},
         Matrix({{{0.2126f, 0.7152f, 0.0722f}, {0.2126f, 0.7152f, 0.0722f}, {0.2126f, 0.7152f, 0.0722f}}})},
        {"invert", Kind::Invert, [](gfx::Effect&) {}, PerChannel([](int, float c) { return 1 - c; })},
        {"sepia", Kind::Sepia, [](gfx::Effect& e) { e.SetFloat(p::sepia::kIntensity, 1); },
         Matrix({{{0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}}})},
        {"temperature", Kind::TemperatureTint,
         [](gfx::Effect& e) {
             e.SetFloat(p::temperature_tint::kTemperature, 0.5f);
             e.SetFloat(p::temperature_tint::kTint, -0.4f);
         },
         PerChannel([](int ch, float c) {
             // A positive temperature raises red and lowers blue; a negative tint raises green and
             // lowers the other two. Red ends at 1.081, green at 1.12 and blue at 0.799, so bright
             // reds and greens also test the clamp.
             const float gain[3] = {1.15f * 0.94f, 1.12f, 0.85f * 0.94f};
             return c * gain[ch];
         })},
    };
    for (const Case& c : cases) {
        gfx::Effect e(c.kind);
        c.set(e);
        EXPECT_LE(WorstError({&e}, c.formula), 1) << c.name;
    }
}

// The contrast written for each slider Amount, (Amount - 50) / 50: black, white and mid-grey
// stay, levels keep their order, and only the steepness around mid-grey changes. A straight
// line through mid-grey clips the ends at the first step up and binarises at 100.
TEST(GfxEffectKernels, ContrastKeepsBlackWhiteAndMidGreyAtEveryAmount) {
    struct Point {
        // A grey level going in, the level expected out, and how far off it may be. The end points
        // allow no error, since black and white must stay exact.
        int in, out, tolerance;
    };
    struct Case {
        int amount;
        std::vector<Point> points;
    } const cases[] = {
        {100, {{0, 0, 0}, {10, 0, 2}, {64, 32, 2}, {128, 128, 1}, {192, 224, 2}, {245, 255, 2}, {255, 255, 0}}},
        {75, {{0, 0, 0}, {10, 5, 2}, {128, 128, 1}, {245, 250, 2}, {255, 255, 0}}},
        {55, {{10, 10, 1}, {64, 61, 2}, {245, 245, 1}}},
        {25, {{0, 0, 0}, {64, 80, 2}, {128, 128, 1}, {255, 255, 0}}},
        {0, {{0, 0, 0}, {10, 20, 2}, {64, 96, 2}, {128, 128, 1}, {192, 160, 2}, {255, 255, 0}}},
    };
    for (const Case& c : cases) {
        gfx::Effect e(Kind::Contrast);
        // The slider's 0..100 becomes -1..1: amount 75 gives 0.5 and amount 50 would give 0, no
        // change.
        ASSERT_TRUE(e.SetFloat(p::contrast::kContrast, (float(c.amount) - 50.0f) / 50.0f));
        gfx::Surface grey = TestImage();
        gfx::EffectChain chain;
        gfx::Effect* list[] = {&e};
        chain.Apply(list, grey.View());
        const uint8_t* row = grey.Row(0);
        for (const Point& pt : c.points)
            EXPECT_NEAR(row[4 * pt.in], pt.out, pt.tolerance) << "amount " << c.amount << " at " << pt.in;
        // Neighbours may be equal, because the curve is flat around mid-grey at amount 0 and near
        // the ends at amount 100; a falling step is the error.
        for (int v = 1; v < 256; ++v) ASSERT_LE(row[4 * (v - 1)], row[4 * v]) << c.amount << " at " << v;
    }
}

TEST(GfxEffectKernels, FusedChainMatchesComposedFormula) {
    gfx::Effect contrast(Kind::Contrast), saturation(Kind::Saturation), hue(Kind::HueRotation), invert(Kind::Invert);
    contrast.SetFloat(p::contrast::kContrast, 0.2f);
    saturation.SetFloat(p::saturation::kSaturation, 0.6f);
    hue.SetFloat(p::hue_rotation::kAngle, 45);
    // At 0.6 the saturation rows hold no negative weight and add up to 1, so that step cannot
    // leave 0..1. That is why one clamp after the joined matrix is enough; a saturation above 1
    // could need a second one here.
    const auto m = Mul(HueRef(45), SaturateRef(0.6f));
    const Formula curve = PerChannel([](int, float c) { return ContrastRef(0.2f, c); });
    const Formula fused = [&](Rgb c) { return Matrix(m)(curve(c)); };
    EXPECT_LE(WorstError({&contrast, &saturation, &hue}, fused), 1);
    // A curve after the matrices ends the pass in the final table.
    const Formula inverted = [&](Rgb c) {
        const Rgb o = fused(c);
        return Rgb{1 - o[0], 1 - o[1], 1 - o[2]};
    };
    EXPECT_LE(WorstError({&contrast, &saturation, &hue, &invert}, inverted), 1);
    // Curves between matrices split the pass at an 8-bit step.
    const Formula split = [&](Rgb c) {
        Rgb o = Matrix(SaturateRef(0.6f))(c);
        // The first pass stores whole levels, so the formula has to round at the same place, after
        // the saturation and before the curve. The contrast and hue then work on the rounded
        // value.
        for (float& v : o) v = std::round(v * 255) / 255;
        o = curve(o);
        return Matrix(HueRef(45))(o);
    };
    EXPECT_LE(WorstError({&saturation, &contrast, &hue}, split), 1);
}

TEST(GfxEffectKernels, VignetteMatchesItsFormulaAndKeepsTheMiddle) {
    gfx::Effect v(Kind::Vignette);
    v.SetFloat(p::vignette::kTransitionSize, 0.6f);
    v.SetFloat(p::vignette::kStrength, 0.9f);
    gfx::Surface img(64, 36);
    // Fills alpha with 200 as well, so the picture is partly transparent and the effect on alpha
    // can be seen.
    for (int y = 0; y < img.Height(); ++y) std::memset(img.Row(y), 200, size_t(img.Width()) * 4);
    gfx::EffectChain chain;
    gfx::Effect* list[] = {&v};
    chain.Apply(list, img.View());
    int worst = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            // Pixel centres, scaled so that the picture spans -1..1 in both directions whatever
            // its shape.
            const float nx = 2 * (x + 0.5f) / 64 - 1, ny = 2 * (y + 0.5f) / 36 - 1;
            // Halving the sum makes r exactly 1 at the corners. The darkening starts at 1 - 0.6 =
            // 0.4 and rises smoothly to the full strength at r = 1.
            const float r = std::sqrt((nx * nx + ny * ny) / 2);
            const float t = std::clamp((r - 0.4f) / 0.6f, 0.0f, 1.0f);
            const float w = 0.9f * t * t * (3 - 2 * t);
            const uint8_t* px = img.Row(y) + 4 * x;
            worst = std::max(worst, std::abs(int(px[1]) - int(std::lround(200 * (1 - w)))));
            // The vignette acts as black of opacity w laid over the picture: colour fades by 1 - w
            // while alpha grows towards 255. At pixel (0, 0) w is about 0.897, so the colour falls
            // to 21 and alpha rises to 249.
            worst = std::max(worst, std::abs(int(px[3]) - int(std::lround(200 * (1 - w) + 255 * w))));
        }
    EXPECT_LE(worst, 1);
    // The middle lies inside r = 0.4, where w is 0, so its value must be exact.
    EXPECT_EQ(img.Row(18)[4 * 32], 200);
    EXPECT_LT(img.Row(0)[0], 60);
}

TEST(GfxEffectKernels, PropertiesRefuseValuesOutsideTheirRange) {
    gfx::Effect posterize(Kind::Posterize);
    EXPECT_FALSE(posterize.SetUInt(p::posterize::kRedValueCount, 1));
    // A refused value leaves the earlier one in place, here the default of 4.
    EXPECT_EQ(posterize.GetFloat(p::posterize::kRedValueCount), 4);
    EXPECT_TRUE(posterize.SetUInt(p::posterize::kRedValueCount, 16));
    const uint64_t version = posterize.Version();
    EXPECT_TRUE(posterize.SetUInt(p::posterize::kRedValueCount, 16));
    EXPECT_EQ(posterize.Version(), version);  // same value: kernels stay compiled

    gfx::Effect brightness(Kind::Brightness);
    EXPECT_FALSE(brightness.SetFloat(p::brightness::kWhitePoint, 1));  // a point is two floats
    EXPECT_FALSE(brightness.SetVector2(p::brightness::kWhitePoint, 1, NAN));
    // Brightness has no property with index 7, so the setter reports failure.
    EXPECT_FALSE(brightness.SetVector2(7, 1, 1));
    gfx::Effect table(Kind::TableTransfer);
    EXPECT_FALSE(table.SetValue(p::transfer_table::kRedTable, {}));
    // An empty table is refused and the two default entries remain.
    EXPECT_EQ(table.Value(p::transfer_table::kRedTable).size(), 2u);
}
