// The loading animation player on GIFs written by the test.
#include "video/sources/loading_animation_player.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "tests/tools/gif_writer.h"

using kvtest::GifFramePlan;
using vcapture::LoadingAnimationPlayer;
namespace fs = std::filesystem;

namespace {

// Every test of a process writes to the same path, one after another. The process id in the name
// keeps processes that run side by side apart.
class PlayerFixture : public testing::Test {
protected:
    // Removing a file that is not there is no error, which the test with a missing file relies on.
    void TearDown() override { fs::remove(path_); }
    std::string Gif(int width, int height, const std::vector<GifFramePlan>& frames) {
        EXPECT_TRUE(kvtest::WriteGif(path_, width, height, frames));
        return path_;
    }
    const std::string path_ = (fs::temp_directory_path() / ("kv_loading_" + std::to_string(::getpid()) + ".gif")).string();
};

// Pixel (3, 1) of a picture 4 wide is number 1 * 4 + 3 = 7, at byte 28. Rows must follow each
// other without gaps.
uint32_t Pixel(const uint8_t* picture, int width, int x, int y) {
    uint32_t value;
    std::memcpy(&value, picture + 4 * (size_t(y) * width + x), 4);
    return value;
}

}  // namespace

TEST_F(PlayerFixture, EachPictureShowsForItsFramesDelayOfAtLeastTenMilliseconds) {
    // Centiseconds 0, 5 and 10; a frame without a delay keeps the one before it.
    LoadingAnimationPlayer player(Gif(8, 8, {{0, 0, 8, 8, 0, 1}, {0, 0, 8, 8, 5, 2}, {0, 0, 8, 8, 10, 3},
                                             {0, 0, 8, 8, -1, 1}}));
    EXPECT_EQ(player.delay(), LoadingAnimationPlayer::kFirstDelayMs);
    // delay() belongs to the picture that nextFrame returned last, so it is read after each call.
    // The 0 is raised to 10, and the last frame, which has no delay, keeps the 100 of the third.
    for (const int expected : {10, 50, 100, 100}) {
        ASSERT_NE(player.nextFrame(), nullptr);
        EXPECT_EQ(player.delay(), expected);
    }
}

TEST_F(PlayerFixture, AfterTheLastFrameComesFrameZeroAgain) {
    LoadingAnimationPlayer player(Gif(4, 2, {{0, 0, 4, 2, 3, 1}, {0, 0, 4, 2, 3, 2}, {0, 0, 4, 2, 3, 3}}));
    // Five pictures from three frames, so the file is begun again after the third. Pixel (3, 1) is
    // the last one of the 4 x 2 picture, so it is reached only when the whole frame is drawn.
    for (const uint32_t expected : {kvtest::kGifRed, kvtest::kGifGreen, kvtest::kGifBlue, kvtest::kGifRed, kvtest::kGifGreen}) {
        const uint8_t* picture = player.nextFrame();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(Pixel(picture, 4, 3, 1), expected);
    }
}

// Frame 1 covers the whole screen in green, frame 2 a red square inside it: around the square
// shows what frame 1 left, which its disposal method decides.
TEST_F(PlayerFixture, AFramePlacedInsideALargerScreenShowsOverWhatTheFrameBeforeLeft) {
    // Left in place, the green frame surrounds the square. Disposed to the background, it is
    // cleared to transparent, which reads as 0.
    for (const auto& [disposal, around] : {std::pair{DISPOSE_DO_NOT, kvtest::kGifGreen}, std::pair{DISPOSE_BACKGROUND, 0u}}) {
        GifFramePlan whole{0, 0, 64, 64, 10, 2};
        whole.disposal = disposal;
        LoadingAnimationPlayer player(Gif(64, 64, {whole, {10, 10, 20, 20, 10, 1}}));
        ASSERT_NE(player.nextFrame(), nullptr);
        const uint8_t* picture = player.nextFrame();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(player.width(), 64);
        EXPECT_EQ(player.height(), 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
                ASSERT_EQ(Pixel(picture, 64, x, y), inside ? kvtest::kGifRed : around) << disposal << ": " << x << ", " << y;
            }
    }
}

TEST_F(PlayerFixture, AMissingOrBrokenFileMakesNoPictures) {
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
    };
    // The last content ends at its zero byte, so that file holds the signature and a single byte
    // of the header.
    for (const Case& c : {Case{"missing", ""}, Case{"not a GIF", "not a picture"}, Case{"cut short", "GIF89a\x40\x00"}}) {
        // Each case starts without the file of the one before, or "missing" could find one.
        fs::remove(path_);
        if (!c.content.empty()) {
            FILE* file = std::fopen(path_.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(c.content.data(), 1, c.content.size(), file);
            std::fclose(file);
        }
        LoadingAnimationPlayer player(path_);
        // Asked repeatedly, because a player without a usable file must go on returning null, with
        // its delay unchanged.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(player.nextFrame(), nullptr) << c.name;
        EXPECT_EQ(player.delay(), LoadingAnimationPlayer::kFirstDelayMs) << c.name;
    }
}
