/*
 * Feeds raw camera buffers to WebcamPicture and checks the pictures that come out. Each test
 * describes a buffer with a StreamFormat (pixel format, width, height, stride, size), hands it to
 * Convert with the number of bytes that arrived, and reads the result. YUV and MJPEG input comes
 * back as BGRA without row padding, while BGR24 input stays BGR24. A null pixels pointer means
 * that the frame was dropped.
 */
#include "video/sources/webcam_picture.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/platform/camera/camera_test_support.h"
#include "video/compositor/layer.h"

using namespace platform::camera;
using kvtest::kRed;
using kvtest::kRedBgra;
using vcapture::WebcamPicture;

namespace {

// Every pixel of a tightly packed BGRA picture within `tolerance` of the colour.
void ExpectAll(const WebcamPicture::Picture& picture, uint32_t w, uint32_t h, std::array<uint8_t, 4> bgra,
               int tolerance = 1) {
    // A failed ASSERT leaves just this helper. That keeps the loop away from a null picture, but
    // the calling test runs on.
    ASSERT_NE(picture.pixels, nullptr);
    ASSERT_EQ(picture.format, vcapture::kPixelBgra32);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (size_t c = 0; c < 4; ++c)
            ASSERT_LE(std::abs(int(picture.pixels[4 * i + c]) - int(bgra[c])), tolerance) << "pixel " << i << " byte " << c;
}

TEST(WebcamPicture, EachYuvPathGivesTheKnownColourAtEvenAndOddSizesAndStrides) {
    struct Case {
        const char* name;
        uint32_t format, width, height, extraStride;
    } const cases[] = {
        {"NV12", kFormatNv12, 16, 8, 0},  {"NV12 odd, padded", kFormatNv12, 5, 3, 3},
        {"I420", kFormatI420, 16, 8, 0},  {"I420 odd", kFormatI420, 5, 3, 0},
        {"YUY2", kFormatYuyv, 16, 8, 0},  {"YUY2 odd", kFormatYuyv, 5, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> frame;
        uint32_t stride = c.width + c.extraStride;
        if (c.format == kFormatNv12) frame = kvtest::Nv12Frame(c.width, c.height, kRed, c.extraStride);
        if (c.format == kFormatI420) frame = kvtest::I420Frame(c.width, c.height, kRed);
        if (c.format == kFormatYuyv) {
            const uint32_t pairs = (c.width + 1) / 2;  // odd widths still come in whole pairs
            // A width of 5 gives 3 pairs: the frame is built 6 pixels wide with a stride of 3 * 4
            // = 12 bytes, while the format still announces 5.
            frame = kvtest::Yuy2Frame(pairs * 2, c.height, kRed);
            stride = pairs * 4;
        }
        WebcamPicture converter;
        const StreamFormat format{c.format, c.width, c.height, stride, uint32_t(frame.size())};
        ExpectAll(converter.Convert(format, frame.data(), frame.size()), c.width, c.height, kRedBgra);
        // Short buffers are dropped; without padding the last row needs every byte.
        if (c.extraStride == 0) {
            EXPECT_EQ(converter.Convert(format, frame.data(), frame.size() - 1).pixels, nullptr);
        }
        // With padding, one missing byte may be nothing but padding, so the padded case is tested
        // from here on: half a buffer cuts into real pixels.
        EXPECT_EQ(converter.Convert(format, frame.data(), frame.size() / 2).pixels, nullptr);
        EXPECT_EQ(converter.Convert(format, frame.data(), 0).pixels, nullptr);
    }
}

TEST(WebcamPicture, MjpegIsDecodedAndDamagedOrMisSizedPicturesAreDropped) {
    const std::vector<uint8_t> jpeg = kvtest::MjpegFrame(64, 48, {40, 120, 200});
    WebcamPicture converter;
    const StreamFormat format{kFormatMjpeg, 64, 48, 0, 64 * 48 * 2};
    // JPEG is lossy, so each byte may be off by 3 here instead of the default 1.
    ExpectAll(converter.Convert(format, jpeg.data(), jpeg.size()), 64, 48, {40, 120, 200, 255}, 3);
    // The same valid 64 x 48 picture, announced as 128 x 96: it is dropped, not scaled or partly
    // filled.
    const StreamFormat larger{kFormatMjpeg, 128, 96, 0, 128 * 96 * 2};
    EXPECT_EQ(converter.Convert(larger, jpeg.data(), jpeg.size()).pixels, nullptr);
    // A JPEG begins with the bytes FF D8, which this buffer lacks; the call after it passes a real
    // header cut off after 10 bytes.
    const std::vector<uint8_t> garbage(4000, 0x5A);
    EXPECT_EQ(converter.Convert(format, garbage.data(), garbage.size()).pixels, nullptr);
    EXPECT_EQ(converter.Convert(format, jpeg.data(), 10).pixels, nullptr);
}

TEST(WebcamPicture, Bgr24IsPassedOnTopDownAndUnknownFormatsAreNeverRead) {
    // Two rows of 2 pixels with 2 bytes of padding each: repacked, rows in order.
    const std::vector<uint8_t> padded = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    WebcamPicture converter;
    const StreamFormat bgr{kFormatBgr24, 2, 2, 8, 16};
    const WebcamPicture::Picture picture = converter.Convert(bgr, padded.data(), padded.size());
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_EQ(picture.format, vcapture::kPixelBgr24);
    EXPECT_EQ(std::vector<uint8_t>(picture.pixels, picture.pixels + 12),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const StreamFormat tight{kFormatBgr24, 2, 2, 6, 12};
    const std::vector<uint8_t> packed(12, 9);
    // Rows without padding need no repacking, so the result is the input pointer itself and lives
    // just as long as the caller's buffer.
    EXPECT_EQ(converter.Convert(tight, packed.data(), packed.size()).pixels, packed.data());

    // 256 bytes are twice what the format below announces, so the unknown pixel format is the
    // reason for the drop and not a short buffer.
    const std::vector<uint8_t> grey(16 * 8 * 2, 128);
    const StreamFormat unknown{platform::v4l2::FourCc('G', 'R', 'E', 'Y'), 16, 8, 16, 128};
    EXPECT_EQ(converter.Convert(unknown, grey.data(), grey.size()).pixels, nullptr);
    const StreamFormat empty{kFormatNv12, 0, 8, 0, 0};
    EXPECT_EQ(converter.Convert(empty, grey.data(), grey.size()).pixels, nullptr);
}

}  // namespace
