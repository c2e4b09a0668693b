#include "base/letterbox_image.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kBoxW = 320, kBoxH = 180;

class LetterboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kv-letterbox-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // A green picture whose top `redRows` rows are red.
    std::string Picture(int w, int h, int redRows = 0) {
        cv::Mat m(h, w, CV_8UC3, cv::Scalar(0, 255, 0));
        m(cv::Rect(0, 0, w, redRows)).setTo(cv::Scalar(0, 0, 255));
        std::string path = (root_ / (std::to_string(w) + "x" + std::to_string(h) + ".png")).string();
        cv::imwrite(path, m);
        return path;
    }

    fs::path root_;
};

struct Pixel {
    uint8_t b, g, r, a;
};

Pixel At(const std::vector<uint8_t>& box, int x, int y) {
    const uint8_t* p = &box[static_cast<size_t>((y * kBoxW + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

// The smallest rectangle holding every non-transparent pixel.
cv::Rect Covered(const std::vector<uint8_t>& box) {
    int x0 = kBoxW, y0 = kBoxH, x1 = -1, y1 = -1;
    for (int y = 0; y < kBoxH; ++y)
        for (int x = 0; x < kBoxW; ++x)
            if (At(box, x, y).a != 0) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    return x1 < 0 ? cv::Rect() : cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

}  // namespace

TEST(LetterboxPlacement, Table) {
    struct Case { int w, h; int x, y, dw, dh; } cases[] = {
        {1920, 1080, 0, 0, 320, 180},
        {1080, 1920, 109, 0, 101, 180},
        {1000, 900, 0, -54, 320, 288},  // relatively taller than the box: cut top and bottom
        {500, 500, 70, 0, 180, 180},    // square counts as portrait
        {4000, 1, 0, 90, 320, 0},
    };
    for (const auto& c : cases) {
        LetterboxRect r = LetterboxPlacement(c.w, c.h, kBoxW, kBoxH);
        EXPECT_EQ(r.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.dw) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.dh) << c.w << "x" << c.h;
    }
}

TEST_F(LetterboxTest, DrawsCentredAndTransparentAround) {
    std::vector<uint8_t> box(kBoxW * kBoxH * 4, 0xEE);

    ASSERT_TRUE(LoadImageLetterboxed(Picture(1920, 1080).c_str(), box.data(), kBoxW, kBoxH));
    EXPECT_EQ(Covered(box), cv::Rect(0, 0, 320, 180));
    Pixel p = At(box, 160, 90);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.a, 255);

    ASSERT_TRUE(LoadImageLetterboxed(Picture(1080, 1920).c_str(), box.data(), kBoxW, kBoxH));
    EXPECT_EQ(Covered(box), cv::Rect(109, 0, 101, 180));
    Pixel outside = At(box, 10, 10);
    EXPECT_EQ(outside.b | outside.g | outside.r | outside.a, 0);  // transparent black

    // the red top band (60 of 900 rows, 19 drawn rows) lies above the box and is cut away
    ASSERT_TRUE(LoadImageLetterboxed(Picture(1000, 900, 60).c_str(), box.data(), kBoxW, kBoxH));
    EXPECT_EQ(Covered(box), cv::Rect(0, 0, 320, 180));
    EXPECT_EQ(At(box, 160, 0).r, 0);
    EXPECT_EQ(At(box, 160, 0).g, 255);
}

TEST_F(LetterboxTest, FailuresLeaveTheResultFalse) {
    std::vector<uint8_t> box(kBoxW * kBoxH * 4, 0);
    std::string garbage = (root_ / "broken.png").string();
    std::ofstream(garbage) << "not a picture";
    EXPECT_FALSE(LoadImageLetterboxed((root_ / "missing.png").c_str(), box.data(), kBoxW, kBoxH));
    EXPECT_FALSE(LoadImageLetterboxed(garbage.c_str(), box.data(), kBoxW, kBoxH));
    EXPECT_FALSE(LoadImageLetterboxed(root_.c_str(), box.data(), kBoxW, kBoxH));
    EXPECT_FALSE(LoadImageLetterboxed(nullptr, box.data(), kBoxW, kBoxH));
    EXPECT_FALSE(LoadImageLetterboxed(Picture(4, 4).c_str(), nullptr, kBoxW, kBoxH));
    EXPECT_FALSE(LoadImageLetterboxed(Picture(4, 4).c_str(), box.data(), 0, kBoxH));
}

TEST_F(LetterboxTest, GreyAndAlphaPicturesBecomeBgra) {
    std::vector<uint8_t> box(kBoxW * kBoxH * 4, 0);
    cv::Mat grey(90, 160, CV_8UC1, cv::Scalar(128));
    std::string greyPath = (root_ / "grey.png").string();
    cv::imwrite(greyPath, grey);
    ASSERT_TRUE(LoadImageLetterboxed(greyPath.c_str(), box.data(), kBoxW, kBoxH));
    Pixel p = At(box, 100, 100);
    EXPECT_EQ(p.b, 128);
    EXPECT_EQ(p.r, 128);
    EXPECT_EQ(p.a, 255);

    cv::Mat half(90, 160, CV_8UC4, cv::Scalar(10, 20, 30, 100));
    std::string alphaPath = (root_ / "alpha.png").string();
    cv::imwrite(alphaPath, half);
    ASSERT_TRUE(LoadImageLetterboxed(alphaPath.c_str(), box.data(), kBoxW, kBoxH));
    p = At(box, 100, 100);
    EXPECT_EQ(p.a, 100);
    EXPECT_EQ(p.r, 30);
}
