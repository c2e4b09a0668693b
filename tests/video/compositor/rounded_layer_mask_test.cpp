/*
 * Checks the mask that RoundedLayerMask::Get returns for a size and four corner radii, where 255
 * is opaque and 0 is cut away. Single pixels are sampled through At on both sides of the corner
 * arcs, and BuildCount shows whether a call built a new mask or reused the last one.
 */
#include "video/compositor/rounded_layer_mask.h"

#include <gtest/gtest.h>

using vcapture::RoundedLayerMask;

namespace {

// Takes x before y, the reverse of OpenCV's at(row, column), and reads channel 0 alone.
uint8_t At(const cv::Mat& mask, int x, int y) { return mask.at<cv::Vec3b>(y, x)[0]; }

TEST(RoundedLayerMask, SquareCornersCoverEveryPixel) {
    RoundedLayerMask mask;
    const cv::Mat& m = mask.Get(64, 48, {0, 0, 0, 0});
    ASSERT_EQ(m.cols, 64);
    ASSERT_EQ(m.rows, 48);
    ASSERT_EQ(m.type(), CV_8UC3);
    // countNonZero needs a single channel, so reshape(1) lays the three channels side by side and
    // all 9216 values are counted.
    EXPECT_EQ(cv::countNonZero(m.reshape(1)), 64 * 48 * 3);
}

TEST(RoundedLayerMask, CornersTransparentEdgesAndCentreOpaque) {
    RoundedLayerMask mask;
    const cv::Mat& m = mask.Get(400, 300, {50, 50, 50, 50});
    struct Case {
        int x, y;
        uint8_t value;
    } const cases[] = {
        {0, 0, 0},     {5, 5, 0},       {394, 5, 0},    {5, 294, 0},   {394, 294, 0}, {399, 299, 0},
        {200, 150, 255}, {50, 0, 255},  {200, 0, 255},  {0, 150, 255}, {399, 150, 255}, {200, 299, 255},
        {20, 20, 255},  {379, 279, 255},
    };
    // With radius 50 the top-left arc is centred near (50, 50): (5, 5) lies about 64 away and is
    // cut, (20, 20) about 42 away and stays.
    for (const Case& c : cases) EXPECT_EQ(At(m, c.x, c.y), c.value) << c.x << "," << c.y;
}

TEST(RoundedLayerMask, EachCornerHasItsOwnRadius) {
    RoundedLayerMask mask;
    // Order: top-left, top-right, bottom-left, bottom-right.
    const cv::Mat& m = mask.Get(200, 100, {0, 40, 0, 0});
    EXPECT_EQ(At(m, 0, 0), 255);
    EXPECT_EQ(At(m, 199, 0), 0);
    EXPECT_EQ(At(m, 0, 99), 255);
    EXPECT_EQ(At(m, 199, 99), 255);
    const cv::Mat& bl = mask.Get(200, 100, {0, 0, 40, 0});
    EXPECT_EQ(At(bl, 0, 99), 0);
    EXPECT_EQ(At(bl, 199, 99), 255);
}

TEST(RoundedLayerMask, RebuiltOnlyWhenSizeOrRadiusChanges) {
    RoundedLayerMask mask;
    mask.Get(100, 80, {10, 10, 10, 10});
    mask.Get(100, 80, {10, 10, 10, 10});
    EXPECT_EQ(mask.BuildCount(), 1u);
    mask.Get(100, 80, {10, 10, 10, 12});
    EXPECT_EQ(mask.BuildCount(), 2u);
    mask.Get(101, 80, {10, 10, 10, 12});
    EXPECT_EQ(mask.BuildCount(), 3u);
}

TEST(RoundedLayerMask, OversizedAndNegativeRadiiDoNotBreakIt) {
    RoundedLayerMask mask;
    const cv::Mat& big = mask.Get(60, 40, {100, 100, 100, 100});
    EXPECT_EQ(big.cols, 60);
    EXPECT_EQ(big.rows, 40);
    // A negative radius must act like 0 and leave the corner square.
    const cv::Mat& negative = mask.Get(60, 40, {-5, 0, 0, 0});
    EXPECT_EQ(At(negative, 0, 0), 255);
}

}  // namespace
