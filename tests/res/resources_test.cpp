/*
 * Looks up resources built into the program by name and type and checks that they decode to the
 * expected shape. Still pictures go through OpenCV, animations through GifDecoder, and the face
 * cascade through the detector that uses it. No file path is involved, so a renamed or dropped
 * resource shows up here as an empty lookup or a failed open.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "platform/gfx/gif_decoder.h"
#include "platform/sys/resources.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/skin/face_detector.h"

namespace {

// A missing resource gives an empty picture of 0 x 0, so the caller's size checks fail with its
// name. The cv::Mat wraps the bytes without copying; the const_cast is there for its constructor,
// and imdecode just reads them.
cv::Mat DecodePng(const char* name) {
    const auto bytes = platform::sys::FindResource(name, "PNG");
    if (bytes.empty()) return {};
    return cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8UC1, const_cast<uint8_t*>(bytes.data())),
                        cv::IMREAD_UNCHANGED);
}

}  // namespace

TEST(Resources, SplashPictureAtEveryScaleKeepsItsThreeToFiveShape) {
    struct Scale {
        const char* name;
        int width, height;
    };
    // The width is 3 and the height 5 times the scale in the name: 150 gives 450 x 750.
    for (const auto& [name, width, height] : {Scale{"IDI_SPLASH_100", 300, 500}, Scale{"IDI_SPLASH_150", 450, 750},
                                              Scale{"IDI_SPLASH_200", 600, 1000}, Scale{"IDI_SPLASH_400", 1200, 2000}}) {
        const cv::Mat picture = DecodePng(name);
        EXPECT_EQ(picture.cols, width) << name;
        EXPECT_EQ(picture.rows, height) << name;
    }
}

TEST(Resources, LoadingAnimationIsALoopOfTwelveFrames) {
    platform::gfx::GifDecoder gif;
    ASSERT_TRUE(gif.OpenMemory(platform::sys::FindResource("loading_gif", "gif")));
    EXPECT_EQ(gif.CanvasSize().width, 320);
    EXPECT_EQ(gif.CanvasSize().height, 180);
    ASSERT_EQ(gif.FrameCount(), 12);
    platform::gfx::AnimationFrame first, second;
    ASSERT_TRUE(gif.DecodeFrame(0, first));
    ASSERT_TRUE(gif.DecodeFrame(1, second));
    EXPECT_EQ(first.delayMs, 80);
    // The spinner moves: consecutive frames differ.
    const size_t bytes = size_t(first.pixels.Stride()) * first.pixels.Height();
    EXPECT_NE(std::memcmp(first.pixels.Data(), second.pixels.Data(), bytes), 0);
}

// The seven default tip pictures: looping animations of one size, each its own picture, with
// see-through corners so only the motif shows over the video.
TEST(Resources, TipPicturesAreSevenDistinctAnimationsWithClearCorners) {
    std::vector<std::vector<uint8_t>> firstFrames;
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        platform::gfx::GifDecoder gif;
        ASSERT_TRUE(gif.OpenMemory(platform::sys::FindResource("chatnotify_default_0" + std::to_string(n), "GIF")));
        EXPECT_EQ(gif.CanvasSize().width, 240);
        EXPECT_EQ(gif.CanvasSize().height, 240);
        ASSERT_EQ(gif.FrameCount(), 12);
        platform::gfx::AnimationFrame frame;
        ASSERT_TRUE(gif.DecodeFrame(0, frame));
        EXPECT_EQ(frame.delayMs, 80);
        const uint8_t* corner = frame.pixels.Data();
        EXPECT_EQ(corner[3], 0);  // alpha of the top-left pixel
        const size_t bytes = size_t(frame.pixels.Stride()) * frame.pixels.Height();
        // Copies the pixels, because the frame and its decoder end with this pass while the
        // comparison below needs all seven.
        firstFrames.emplace_back(frame.pixels.Data(), frame.pixels.Data() + bytes);
    }
    // Compares each pair once, 21 in all for seven pictures.
    for (size_t a = 0; a < firstFrames.size(); ++a)
        for (size_t b = a + 1; b < firstFrames.size(); ++b) EXPECT_NE(firstFrames[a], firstFrames[b]) << a << " " << b;
}

// The skin smoother's face cascade comes from the program itself: it loads without a file.
TEST(Resources, TheEmbeddedFaceCascadeLoads) {
    // Searching from the present end of the log keeps messages of earlier tests out. The text
    // searched for must match the logged one letter for letter, or the check passes without
    // meaning.
    const size_t logFrom = kvtest::LogText().size();
    vcapture::skin::CascadeFaceDetector detector;
    EXPECT_EQ(kvtest::LogText().find("Error loading face haar cscades", logFrom), std::string::npos);
}
