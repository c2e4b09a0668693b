// The skin-smoothing steps one by one: the medians as tables, and the steps' outputs on a small
// synthetic frame (skin-toned patches across an edge) against plain float arithmetic.
#include "video/compositor/skin/skin_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace skin = vcapture::skin;

namespace {

// One row of ChannelMedianInRect input. Channels 0 and 2 hold a constant 7, so reading the wrong
// channel gives 7 instead of the expected median.
struct MedianCase {
    const char* name;
    std::vector<uint8_t> values;  // channel 1 of a one-row picture; channels 0 and 2 hold 7
    std::optional<cv::Rect> rect;  // nothing: the whole row
    // Both ends of the range are inclusive; values outside it count neither towards the total nor
    // towards the half.
    int lowest, highest, channel;
    int expected;
};

// The half is the count divided by two, rounded down. 10, 20, 30, 40 have a half of 2, reached at
// 20; 5, 9, 200 have a half of 1, reached at 5. Nothing counted gives 0, which a caller cannot
// tell from a true median of 0.
TEST(ChannelMedianInRect, TakesTheSmallestValueReachingHalfOfTheCountedOnes) {
    const MedianCase cases[] = {
        {"four values", {10, 20, 30, 40}, {}, 0, 255, 1, 20},
        {"one value", {77}, {}, 0, 255, 1, 77},
        {"odd count halves down", {5, 9, 200}, {}, 0, 255, 1, 5},
        {"values outside the range are not counted", {10, 20, 30, 250}, {}, 15, 240, 1, 20},
        {"range ends are included", {15, 240, 240, 240}, {}, 15, 240, 1, 240},
        {"nothing counted", {1, 2, 3}, {}, 40, 240, 1, 0},
        {"the rectangle picks", {200, 200, 10, 10, 10}, cv::Rect(0, 0, 2, 1), 0, 255, 1, 200},
        {"a rectangle past the picture is cut", {50, 60, 70}, cv::Rect(1, -4, 50, 50), 0, 255, 1, 60},
        {"an empty rectangle", {50, 60}, cv::Rect(0, 0, 0, 0), 0, 255, 1, 0},
        {"another channel", {50, 60}, {}, 0, 255, 0, 7},
    };
    for (const MedianCase& c : cases) {
        cv::Mat picture(1, int(c.values.size()), CV_8UC3, cv::Scalar(7, 0, 7));
        for (int x = 0; x < picture.cols; ++x) picture.at<cv::Vec3b>(0, x)[1] = c.values[size_t(x)];
        const cv::Rect rect = c.rect.value_or(cv::Rect(0, 0, picture.cols, 1));
        EXPECT_EQ(skin::ChannelMedianInRect(picture, rect, c.lowest, c.highest, c.channel), c.expected) << c.name;
    }
}

// The estimate is the bin where the running count reaches half the total, plus the overshoot as a
// fraction of that half, rounded. With 3 pixels in bin 10 and 1 in bin 20 the half is 2, the
// overshoot 1, so 10 + 1/2 becomes 11. A total below 2 has a half of 0 and gives no value.
TEST(HistogramEstimate, IsTheFractionalMedianOfAllButTheLastBin) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint32_t>> bins;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"one pixel has no half", {{5, 1}}, std::nullopt},
        {"only the last bin", {{255, 40}}, std::nullopt},
        {"half reached exactly", {{10, 2}, {20, 2}}, 10},
        {"half passed by one half rounds up", {{10, 3}, {20, 1}}, 11},
        {"half passed by a third", {{10, 4}, {20, 2}}, 10},
        {"the last bin does not count", {{40, 2}, {255, 100}}, 41},
        {"all in bin 254", {{254, 6}}, 255},
    };
    for (const Case& c : cases) {
        skin::Histogram histogram{};
        for (const auto& [bin, count] : c.bins) histogram[size_t(bin)] = count;
        EXPECT_EQ(skin::HistogramEstimate(histogram), c.expected) << c.name;
    }
}

TEST(FallbackTone, LearnsFromSkinColouredPixelsAndNothingWithoutThem) {
    struct Case {
        const char* name;
        cv::Scalar rgb;
        std::optional<skin::ToneEstimate> expected;
    };
    // (200, 100, 100): chromaticity red 127, green 63, inside the skin ranges; a histogram of a
    // single bin k gives k + 1.
    const Case cases[] = {
        {"skin", {200, 100, 100}, skin::ToneEstimate{128, 64}},
        {"dark", {20, 20, 20}, std::nullopt},
        {"blue", {30, 60, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        // One colour puts all 64 pixels into the same bin of each histogram, so the overshoot
        // equals the half and adds exactly 1.
        const cv::Mat rgb(8, 8, CV_8UC3, c.rgb);
        cv::Mat y, cb, cr, hue, chroma;
        skin::RgbToYCbCr601(rgb, y, cb, cr);
        skin::HueAndChromaticity(rgb, hue, chroma);
        const std::optional<skin::ToneEstimate> tone = skin::FallbackTone(cb, cr, hue, chroma);
        // Stops the test on a mismatch, so that expected is known to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(tone.has_value(), c.expected.has_value()) << c.name;
        if (tone) {
            EXPECT_EQ(tone->red, c.expected->red) << c.name;
            EXPECT_EQ(tone->green, c.expected->green) << c.name;
        }
    }
}

// Two skin tones (lit and shaded) with a grain, a blue background on the right, a dark corner.
cv::Mat SyntheticRgb() {
    cv::Mat rgb(40, 48, CV_8UC3);
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            // A repeatable grain from -2 to 2, scaled by 4 below and added equally to the three
            // channels. At x = 10, y = 20 the remainder is 0, so the lit tone becomes (202, 142,
            // 112).
            const int grain = ((x * 7 + y * 13) % 5) - 2;
            cv::Vec3i c = x < 20 ? cv::Vec3i{210, 150, 120} : x < 34 ? cv::Vec3i{150, 100, 80} : cv::Vec3i{40, 70, 190};
            // Even with the strongest grain these pixels sum to at most 54, under the limit of 90
            // below which HueAndChromaticity writes 255 everywhere.
            if (x < 6 && y < 6) c = {10, 10, 10};
            for (int k = 0; k < 3; ++k) rgb.at<cv::Vec3b>(y, x)[k] = uint8_t(std::clamp(c[k] + 4 * grain, 0, 255));
        }
    return rgb;
}

// Largest difference between two 8-bit planes.
int MaxDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double largest = 0;
    // minMaxLoc with positions wants one channel; reshape(1) lets pictures of several channels
    // through as well.
    cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
    return int(largest);
}

// GoogleTest builds a new fixture for each test, so the planes start empty and each test must
// first run the steps whose output it needs.
struct StepsOnSyntheticFrame : ::testing::Test {
    cv::Mat rgb = SyntheticRgb();
    cv::Mat y, cb, cr, hue, chroma, distance, edges, likelihood;
    const skin::ToneEstimate tone{128, 85};

    // The pixels are uninitialised; a test has to write all of them before comparing.
    cv::Mat plane() const { return cv::Mat(rgb.size(), CV_8UC1); }
};

TEST_F(StepsOnSyntheticFrame, YCbCrIsVideoRangeBt601) {
    skin::RgbToYCbCr601(rgb, y, cb, cr);
    cv::Mat ry = plane(), rb = plane(), rr = plane();
    for (int row = 0; row < rgb.rows; ++row)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b p = rgb.at<cv::Vec3b>(row, x);
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            // Luma spans 16 to 235 and the colour differences 16 to 240. The divisors 1.772 and
            // 1.402 are 2 * (1 - 0.114) and 2 * (1 - 0.299), which bring the differences to
            // -0.5..0.5. For (210, 150, 120) this gives Y 157 and Cb 106.
            ry.at<uint8_t>(row, x) = uint8_t(std::lround(16 + 219 * luma));
            rb.at<uint8_t>(row, x) = uint8_t(std::lround(128 + 224 * (b - luma) / 1.772));
            rr.at<uint8_t>(row, x) = uint8_t(std::lround(128 + 224 * (r - luma) / 1.402));
        }
    EXPECT_LE(MaxDifference(y, ry), 1);
    EXPECT_LE(MaxDifference(cb, rb), 1);
    EXPECT_LE(MaxDifference(cr, rr), 1);
}

TEST_F(StepsOnSyntheticFrame, ChromaticityAndShiftedHue) {
    skin::HueAndChromaticity(rgb, hue, chroma);
    for (int row = 0; row < rgb.rows; ++row)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b p = rgb.at<cv::Vec3b>(row, x);
            const int sum = p[0] + p[1] + p[2];
            const cv::Vec3b c = chroma.at<cv::Vec3b>(row, x);
            // Dark pixels have no usable colour ratio and get 255 in the hue and in all three
            // chromaticity channels. The histogram estimate leaves bin 255 out, so such pixels
            // cannot pull a tone.
            if (sum <= 90) {
                EXPECT_EQ(c, cv::Vec3b(255, 255, 255));
                EXPECT_EQ(hue.at<uint8_t>(row, x), 255);
                continue;
            }
            EXPECT_NEAR(c[0], 255.0 * p[0] / sum, 1.0);
            EXPECT_NEAR(c[1], 255.0 * p[1] / sum, 1.0);
            // The third channel carries the plain red value, not the blue share.
            EXPECT_EQ(c[2], p[2]);
            // The hue of the full circle on 0..255, turned by 100.
            const double r = p[0], g = p[1], b = p[2];
            const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
            double degrees = hi == lo ? 0 : hi == r ? 60 * (g - b) / (hi - lo) : hi == g ? 120 + 60 * (b - r) / (hi - lo)
                                                                               : 240 + 60 * (r - g) / (hi - lo);
            if (degrees < 0) degrees += 360;
            // (210, 150, 120) has a hue of 20 degrees, which is 14 on the 256-step circle and 114
            // after the turn. The first remainder folds a rounded 256 back to 0.
            const int expected = (int(std::lround(degrees * 256 / 360)) % 256 + 100) % 256;
            const int got = hue.at<uint8_t>(row, x);
            // Hue is circular, so the shorter way round is measured: 255 and 0 are 1 apart.
            EXPECT_LE(std::min(std::abs(got - expected), 256 - std::abs(got - expected)), 1) << row << "," << x;
        }
}

// Each reference is computed from the 8-bit output of the step before it, not from the reference
// of that step, so rounding differences do not add up along the chain.
TEST_F(StepsOnSyntheticFrame, DistanceEdgesAndLikelihoodMatchFloatArithmetic) {
    skin::RgbToYCbCr601(rgb, y, cb, cr);
    skin::HueAndChromaticity(rgb, hue, chroma);
    ASSERT_TRUE(skin::ColourDistance(chroma, tone, distance));
    ASSERT_TRUE(skin::EdgeMagnitude(y, edges));

    cv::Mat rd = plane(), re = plane(), rl = plane();
    double dmax = 0, emax = 0;
    cv::Mat d(rgb.size(), CV_64F), e(rgb.size(), CV_64F, cv::Scalar(0));
    for (int row = 0; row < rgb.rows; ++row)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b c = chroma.at<cv::Vec3b>(row, x);
            d.at<double>(row, x) = std::abs(c[1] - tone.green) + std::abs(c[0] - tone.red);
            dmax = std::max(dmax, d.at<double>(row, x));
            // Two rows and columns at the top and left, but one at the bottom and right, keep an
            // edge value of 0.
            if (row < 2 || x < 2 || row == rgb.rows - 1 || x == rgb.cols - 1) continue;
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += std::pow(double(y.at<uint8_t>(row + dy, x + dx)) - y.at<uint8_t>(row, x), 2);
            // Rounded before the maximum is taken, since the scaling below divides by the rounded
            // maximum.
            e.at<double>(row, x) = std::round(std::sqrt(sum));
            emax = std::max(emax, e.at<double>(row, x));
        }
    for (int row = 0; row < rgb.rows; ++row)
        for (int x = 0; x < rgb.cols; ++x) {
            // The factor 5 makes the distance saturate at a fifth of the largest one. Here the
            // dark corner sets the largest, 170 + 127 = 297, so a distance of 20 becomes 85 and
            // anything from 60 up becomes 255.
            rd.at<uint8_t>(row, x) = uint8_t(std::min(255.0, std::floor(d.at<double>(row, x) * 255 / dmax * 5)));
            re.at<uint8_t>(row, x) = uint8_t(std::min(255.0, std::floor(e.at<double>(row, x) * 255 / emax)));
        }
    EXPECT_LE(MaxDifference(distance, rd), 1);
    EXPECT_LE(MaxDifference(edges, re), 1);

    ASSERT_TRUE(skin::Likelihood(distance, edges, likelihood));
    double lmax = 0;
    cv::Mat l(rgb.size(), CV_64F);
    for (int row = 0; row < rgb.rows; ++row)
        for (int x = 0; x < rgb.cols; ++x) {
            const double c = distance.at<uint8_t>(row, x), ed = edges.at<uint8_t>(row, x);
            // A distance of 100 or more rules a pixel out as skin. The -1 marks it without
            // affecting the maximum, which starts at 0.
            l.at<double>(row, x) = c >= 100 ? -1 : std::round(std::hypot(c, ed));
            lmax = std::max(lmax, l.at<double>(row, x));
        }
    for (int row = 0; row < rgb.rows; ++row)
        for (int x = 0; x < rgb.cols; ++x) {
            const double v = l.at<double>(row, x);
            // Inverted, so a small distance and a weak edge give a high likelihood. With a largest
            // value of 200, 50 becomes 255 - 63 = 192, and the largest itself becomes 0.
            rl.at<uint8_t>(row, x) = v < 0 ? 0 : uint8_t(255 - std::floor(v * 255 / lmax));
        }
    EXPECT_LE(MaxDifference(likelihood, rl), 1);
    // The blue background is no skin; the skin is.
    EXPECT_EQ(likelihood.at<uint8_t>(20, 44), 0);
    // Row 20, column 10 lies in the lit tone, away from the dark corner and the tone boundary.
    EXPECT_GT(likelihood.at<uint8_t>(20, 10), 100);
}

// Nothing to divide by: a flat picture has no edges, a picture all of the tone no distance, and
// one without skin candidates no likelihood.
TEST(SkinSteps, ZeroLargestValuesAreRefused) {
    const cv::Mat flatY(10, 10, CV_8UC1, cv::Scalar(90));
    cv::Mat out;
    EXPECT_FALSE(skin::EdgeMagnitude(flatY, out));
    // Red 127 and green 63 equal the tone, so every distance is 0; the third channel plays no part
    // in it.
    const cv::Mat toned(10, 10, CV_8UC3, cv::Scalar(127, 63, 100));
    EXPECT_FALSE(skin::ColourDistance(toned, {127, 63}, out));
    // 100 is the first distance that is ruled out, so no candidate is left even though the edges
    // are not zero.
    const cv::Mat far(10, 10, CV_8UC1, cv::Scalar(100)), someEdges(10, 10, CV_8UC1, cv::Scalar(3));
    EXPECT_FALSE(skin::Likelihood(far, someEdges, out));
}

// The masked box mean and the premultiplied overlay against a plain average, with and without
// the 3 x 3 pass (radius 6 and up).
TEST(SkinSteps, OverlayIsTheMaskedBoxMeanPremultipliedByTheLikelihood) {
    const cv::Mat source = SyntheticRgb();
    cv::Mat likelihoodSource(source.size(), CV_8UC1);
    // Left of column 34 the likelihood rises from 40 to 235 down the rows; the 5 on the right
    // stays under the cutoff of 10.
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x) likelihoodSource.at<uint8_t>(y, x) = uint8_t(x < 34 ? 40 + 5 * y : 5);
    // Covers a one-pixel window, odd and even windows, and both sides of the switch at 6.
    for (const int radius : {1, 4, 5, 6, 9}) {
        SCOPED_TRACE(radius);
        // Fresh copies for each radius keep the reference independent of anything the step does to
        // its arguments.
        cv::Mat rgb = source.clone(), likelihood = likelihoodSource.clone(), overlay;
        skin::SmoothedOverlay(rgb, likelihood, radius, overlay);
        cv::Mat smoothedLikelihood = likelihoodSource.clone();
        if (radius >= 6) {
            // A plain 3 x 3 average with the border pixels repeated.
            for (int y = 0; y < source.rows; ++y)
                for (int x = 0; x < source.cols; ++x) {
                    double sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += likelihoodSource.at<uint8_t>(std::clamp(y + dy, 0, source.rows - 1),
                                                                std::clamp(x + dx, 0, source.cols - 1));
                    // The average can move the mask's border: at row 1, column 34 it is (135 + 30)
                    // / 9, about 18, so a pixel that held 5 now passes the cutoff.
                    smoothedLikelihood.at<uint8_t>(y, x) = uint8_t(std::lround(sum / 9));
                }
        }
        int worst = 0;
        for (int y = 0; y < source.rows; ++y)
            for (int x = 0; x < source.cols; ++x) {
                // The comparison is strict on both sides: for radius 5, columns 6 to 42 of 48 can
                // be drawn.
                const bool inside = x > radius && x < source.cols - radius && y > radius && y < source.rows - radius;
                const int alpha = smoothedLikelihood.at<uint8_t>(y, x) > 10 && inside ? smoothedLikelihood.at<uint8_t>(y, x) : 0;
                double sums[3] = {0, 0, 0};
                int count = 0;
                // The window is radius pixels wide and starts radius / 2 before the pixel: -2 to 2
                // for radius 5, but -2 to 1 for radius 4.
                for (int wy = y - radius / 2; wy < y - radius / 2 + radius; ++wy)
                    for (int wx = x - radius / 2; wx < x - radius / 2 + radius; ++wx) {
                        // Clamping matters just for pixels near the border, whose mean is set to 0
                        // below; the window of an inside pixel never leaves the picture.
                        const int cy = std::clamp(wy, 0, source.rows - 1), cx = std::clamp(wx, 0, source.cols - 1);
                        // Pixels under the cutoff enter neither the sums nor the count, so the
                        // blue background does not tint skin beside it.
                        if (smoothedLikelihood.at<uint8_t>(cy, cx) <= 10) continue;
                        ++count;
                        for (int k = 0; k < 3; ++k) sums[k] += source.at<cv::Vec3b>(cy, cx)[k];
                    }
                const cv::Vec4b got = overlay.at<cv::Vec4b>(y, x);
                worst = std::max(worst, std::abs(got[3] - alpha));
                for (int k = 0; k < 3; ++k) {
                    const double mean = count && inside ? std::floor(sums[k] / count) : 0;
                    // The overlay is BGRA while the source is RGB, hence 2 - k. The mean is cut to
                    // a whole number before it is multiplied by alpha: 210 at alpha 100 gives 82.
                    worst = std::max(worst, int(std::abs(got[2 - k] - std::lround(mean * alpha / 255))));
                }
            }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
