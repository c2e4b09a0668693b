/*
 * Checks that base64 pictures become BGRA bytes of the view's size and that bad ones are refused.
 * The pictures have one flat colour, so scaling must not change it and every pixel can be compared
 * with the same values. Each test keeps one decoder and buffer for all its cases.
 */
#include "platform/web/frame_decoder.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "platform/sys/base64.h"

using platform::web::FrameDecoder;

namespace {

// Base64 of a JPEG (quality 90, as the screencast sends) of one BGR colour.
std::string JpegPicture(int width, int height, cv::Scalar bgr) {
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", cv::Mat(height, width, CV_8UC3, bgr), jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    return platform::sys::Base64Encode(jpeg);
}

// JPEG is lossy, so each colour may be off by 6, but alpha must be exactly 255. An empty buffer
// would pass, so the size is checked separately.
bool AllNear(const std::vector<uint8_t>& bgra, int b, int g, int r) {
    for (size_t i = 0; i < bgra.size(); i += 4)
        if (std::abs(bgra[i] - b) > 6 || std::abs(bgra[i + 1] - g) > 6 || std::abs(bgra[i + 2] - r) > 6 || bgra[i + 3] != 255)
            return false;
    return true;
}

TEST(FrameDecoder, PicturesBecomeViewSizedBgraScaledOnlyWhenTheirSizeDiffers) {
    FrameDecoder decoder;
    std::vector<uint8_t> out;
    struct Case {
        int width, height;
    };
    // The view's own size, smaller (scaled up), larger (scaled down), odd sizes.
    for (const Case c : {Case{320, 180}, Case{160, 90}, Case{640, 360}, Case{101, 57}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(decoder.Decode(JpegPicture(c.width, c.height, {192, 128, 32}), 320, 180, out));
        EXPECT_EQ(out.size(), 320u * 180u * 4u);
        EXPECT_TRUE(AllNear(out, 192, 128, 32));
    }
}

TEST(FrameDecoder, UndecodableOrFarTooLargePicturesAreRefused) {
    FrameDecoder decoder;
    std::vector<uint8_t> out;
    const std::string good = JpegPicture(64, 64, {0, 0, 255});
    // Forty base64 characters are only the first 30 bytes of the JPEG. 129 x 128 is 16512 pixels,
    // just over four times the view's 4096, while 128 x 128 meets the limit of 16384 exactly.
    for (const std::string& bad : {std::string(), std::string("not base64!"), platform::sys::Base64Encode({1, 2, 3, 4}),
                                   good.substr(0, 40), JpegPicture(129, 128, {0, 0, 255})}) {
        EXPECT_FALSE(decoder.Decode(bad, 64, 64, out));
    }
    EXPECT_TRUE(decoder.Decode(JpegPicture(128, 128, {0, 0, 255}), 64, 64, out)) << "four times the view is still taken";
    EXPECT_FALSE(decoder.Decode(good, 0, 64, out));
    // The refusals before leave the decoder usable.
    EXPECT_TRUE(decoder.Decode(good, 64, 64, out));
}

}  // namespace
