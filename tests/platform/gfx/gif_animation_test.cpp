// GifAnimation's composing on GIFs written by the test.
#include "platform/gfx/gif_animation.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/run_program.h"
#include "tests/tools/gif_writer.h"

namespace fs = std::filesystem;
namespace gfx = platform::gfx;

namespace {

// The process id keeps test programs running at the same time apart; the name keeps files within
// one process apart.
std::string TempGifPath(const std::string& name = "") {
    return (fs::temp_directory_path() / ("kv_gif_anim_" + std::to_string(::getpid()) + name + ".gif")).string();
}

bool RunFfmpeg(std::vector<std::string> args) {
    // These go before the caller's arguments: take no input from the terminal, print errors only,
    // and overwrite an output file left from an earlier run.
    args.insert(args.begin(), {"-nostdin", "-v", "error", "-y"});
    int exitCode = -1;
    return platform::sys::RunProgramAndWait("/usr/bin/ffmpeg", args, &exitCode) && exitCode == 0;
}

// Every frame as ffmpeg's own GIF decoder shows it: straight-alpha BGRA of the screen size.
std::vector<uint8_t> DecodeWithFfmpeg(const std::string& gif) {
    const std::string raw = gif + ".bgra";
    // Passthrough writes each decoded frame once, instead of repeating or dropping frames to reach
    // a steady rate. Frame i therefore starts at i times the frame size. A failed run gives an
    // empty result, which the caller's size check catches.
    if (!RunFfmpeg({"-i", gif, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", raw})) return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(raw);
    return bytes;
}

// The first pixel where the composed frame differs from ffmpeg's (transparent pixels are equal
// whatever their colour), as "x, y: ours vs ffmpeg's"; empty when the pictures are equal.
std::string FirstDifference(const gfx::Surface& ours, const uint8_t* theirs) {
    for (int y = 0; y < ours.Height(); ++y)
        for (int x = 0; x < ours.Width(); ++x) {
            const uint8_t* a = ours.Row(y) + 4 * x;
            const uint8_t* b = theirs + 4 * (size_t(y) * size_t(ours.Width()) + size_t(x));
            // A GIF pixel is either opaque or fully transparent, so ffmpeg's straight colours and
            // a premultiplied surface agree wherever alpha is not 0.
            if ((a[3] == 0 && b[3] == 0) || std::memcmp(a, b, 4) == 0) continue;
            char text[96];
            // Prints alpha, red, green, blue, the reverse of the order in memory.
            std::snprintf(text, sizeof text, "%d, %d: %02x%02x%02x%02x vs %02x%02x%02x%02x", x, y, a[3], a[2], a[1],
                          a[0], b[3], b[2], b[1], b[0]);
            return text;
        }
    return {};
}

// Reads the four bytes as one number, 0xAARRGGBB on a little-endian machine. The memcpy avoids
// reading bytes through a pointer of another type.
uint32_t Px(const gfx::Surface& s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, s.Row(y) + 4 * x, 4);
    return v;
}

}  // namespace

TEST(GifAnimation, AFrameReachingPastTheScreenIsCutAtItsEdge) {
    const std::string path = TempGifPath();
    // The 10 x 10 frame starts at (12, 6) on a 16 x 8 screen, so only 4 x 2 of its pixels are
    // visible. The delay of 2 hundredths of a second is the 20 ms expected below.
    ASSERT_TRUE(kvtest::WriteGif(path, 16, 8, {{12, 6, 10, 10, 2, 3}}));
    gfx::GifAnimation gif;
    ASSERT_TRUE(gif.Open(path));
    fs::remove(path);
    EXPECT_EQ(gif.ScreenSize(), (gfx::SizeI{16, 8}));
    gfx::Surface picture(16, 8);
    std::optional<int> delayMs;
    ASSERT_TRUE(gif.Compose(0, picture.View(), delayMs));
    EXPECT_EQ(delayMs, 20);
    // Pixels that no frame has covered must be 0, fully transparent, not merely black.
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
    // One row short is enough to be refused; the target has to match the screen exactly.
    EXPECT_FALSE(gif.Compose(0, wrong.View(), delayMs));
    EXPECT_FALSE(gif.Compose(1, right.View(), delayMs));
    EXPECT_FALSE(gif.Compose(-1, right.View(), delayMs));
    // The refused calls must leave the animation usable.
    EXPECT_TRUE(gif.Compose(0, right.View(), delayMs));

    gfx::GifAnimation missing;
    // The file was removed above, so this path no longer exists.
    EXPECT_FALSE(missing.Open(path));
    EXPECT_EQ(missing.FrameCount(), 0);
    EXPECT_FALSE(missing.Compose(0, right.View(), delayMs));
}

// Optimised GIFs hold only the changed patch of each frame: every frame shown is the whole
// picture, composed as the frames' disposal methods and transparent colours say, the picture
// ffmpeg decodes for it; asked for out of order too.
TEST(GifAnimation, EveryComposedFrameIsTheWholePictureFfmpegDecodes) {
    using kvtest::GifFramePlan;
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        int frames;
    } const cases[] = {
        {"made by ffmpeg with changed patches only",
         [](const std::string& path) {
             // 0.6 seconds at 5 frames a second give 3 frames. The stream is split because the
             // palette is made from one copy and applied to the other; the reserved transparent
             // entry lets unchanged pixels be left out.
             return RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=0.6", "-vf",
                               "split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse", path});
         },
         3},
        {"every disposal method",
         [](const std::string& path) {
             // A disposal takes effect only when the next frame is drawn. The order matters for
             // that reason, and the plain fifth frame is there to reveal what the fourth one's
             // disposal left behind.
             GifFramePlan keep{0, 0, 8, 8, 5, 1};
             keep.disposal = DISPOSE_DO_NOT;
             GifFramePlan previous{2, 2, 4, 4, 5, 2};
             previous.disposal = DISPOSE_PREVIOUS;
             previous.holes = true;
             GifFramePlan opaqueBackground{4, 4, 4, 4, 5, 3};
             opaqueBackground.disposal = DISPOSE_BACKGROUND;
             opaqueBackground.seeThrough = false;
             GifFramePlan clearBackground{0, 0, 4, 4, 5, 2};
             clearBackground.disposal = DISPOSE_BACKGROUND;
             clearBackground.holes = true;
             return kvtest::WriteGif(path, 8, 8, {keep, previous, opaqueBackground, clearBackground, {1, 1, 2, 2, 5, 3}});
         },
         5},
        {"small first frame without a transparent colour",
         [](const std::string& path) {
             // This frame covers only columns and rows 2 to 5, so the picture around it comes from
             // the decoder's starting canvas. The second frame does not touch the first, which
             // must stay visible.
             GifFramePlan first{2, 2, 4, 4, 5, 1};
             first.seeThrough = false;
             return kvtest::WriteGif(path, 8, 8, {first, {0, 0, 2, 2, 5, 3}});
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempGifPath("_ffmpeg");
        ASSERT_TRUE(c.make(path));
        // ffmpeg reads the file by its path, so this has to come before the removal below.
        const std::vector<uint8_t> decoded = DecodeWithFfmpeg(path);
        gfx::GifAnimation gif;
        ASSERT_TRUE(gif.Open(path));
        // GifDecoder returns the stored patch of a frame, while GifAnimation returns the composed
        // screen; the patch size shows that there is something to compose.
        gfx::GifDecoder patches;
        ASSERT_TRUE(patches.Open(path));
        fs::remove(path);
        const gfx::SizeI screen = gif.ScreenSize();
        const size_t frameBytes = size_t(screen.width) * size_t(screen.height) * 4;
        ASSERT_EQ(gif.FrameCount(), c.frames);
        // Also guards the offsets into decoded further down, which would otherwise run past its
        // end.
        ASSERT_EQ(decoded.size(), frameBytes * size_t(c.frames));
        // The later frames of the fixture are patches, not whole pictures.
        gfx::AnimationFrame last;
        ASSERT_TRUE(patches.DecodeFrame(c.frames - 1, last));
        EXPECT_LT(last.pixels.Width() * last.pixels.Height(), screen.width * screen.height);

        gfx::Surface picture(screen.width, screen.height);
        std::optional<int> delayMs;
        // Forward first, then jumps back and ahead. With 3 frames this becomes 0, 1, 2, 2, 1, 0,
        // so asking for the same frame twice is covered too. The one picture is reused, so nothing
        // of the frame shown before may remain in it.
        for (int i : {0, 1, 2, 3, 4, 2, 1, 4, 0})
            if (i < c.frames) {
                ASSERT_TRUE(gif.Compose(i, picture.View(), delayMs)) << i;
                EXPECT_EQ(FirstDifference(picture, decoded.data() + frameBytes * size_t(i)), "") << "frame " << i;
            }
    }
}
