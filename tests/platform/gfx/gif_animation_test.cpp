// GifAnimation's composing on GIFs written by the test.
#include "platform/gfx/gif_animation.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/tools/gif_writer.h"

namespace fs = std::filesystem;
namespace gfx = platform::gfx;

namespace {

std::string TempGifPath() {
    return (fs::temp_directory_path() / ("kv_gif_anim_" + std::to_string(::getpid()) + ".gif")).string();
}

uint32_t Px(const gfx::Surface& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.Row(y) + 4 * x, 4);
    return v;
}

}  // namespace

TEST(GifAnimation, AFrameReachingPastTheScreenIsCutAtItsEdge) {
    const std::string path = TempGifPath();
    ASSERT_TRUE(kvtest::WriteGif(path, 16, 8, {{12, 6, 10, 10, 2, 3}}));
    gfx::GifAnimation gif;
    ASSERT_TRUE(gif.Open(path));
    fs::remove(path);
    EXPECT_EQ(gif.ScreenSize(), (gfx::SizeI{16, 8}));
    gfx::Surface picture(16, 8);
    std::optional<int> delayMs;
    ASSERT_TRUE(gif.Compose(0, picture.View(), delayMs));
    EXPECT_EQ(delayMs, 20);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(Px(picture, x, y), x >= 12 && y >= 6 ? kvtest::kGifBlue : 0u) << x << ", " << y;
}

TEST(GifAnimation, RefusesATargetOfAnotherSizeABadIndexAndAnEmptyAnimation) {
    const std::string path = TempGifPath();
    ASSERT_TRUE(kvtest::WriteGif(path, 4, 4, {{0, 0, 4, 4, 1, 1}}));
    gfx::GifAnimation gif;
    ASSERT_TRUE(gif.Open(path));
    fs::remove(path);
    gfx::Surface right(4, 4), wrong(4, 3);
    std::optional<int> delayMs;
    EXPECT_FALSE(gif.Compose(0, wrong.View(), delayMs));
    EXPECT_FALSE(gif.Compose(1, right.View(), delayMs));
    EXPECT_FALSE(gif.Compose(-1, right.View(), delayMs));
    EXPECT_TRUE(gif.Compose(0, right.View(), delayMs));

    gfx::GifAnimation missing;
    EXPECT_FALSE(missing.Open(path));
    EXPECT_EQ(missing.FrameCount(), 0);
    EXPECT_FALSE(missing.Compose(0, right.View(), delayMs));
}
