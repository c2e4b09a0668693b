/*
 * Drives CD2DEffectLUT against a temporary folder of generated look-up tables and checks its item
 * list, loading, cache, previews and loading flag. The fixture writes the pictures before a test
 * and removes the folder after it. Tests put the selection into property text and then enable the
 * effect: with an effect object present this loads the table and sets the current key, without one
 * the load waits for applyProperties(). A failed load shows as a disabled effect, so the checks
 * read isEnabled(), currentKey() and cachedKeys().
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <opencv2/imgcodecs.hpp>

#include "base/logfile.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/draw.h"
#include "video/compositor/lut/lut_effect.h"
#include "video/compositor/video_context.h"
#include "tests/tools/wait_for.h"

using namespace vcapture;
namespace fs = std::filesystem;
namespace gfx = platform::gfx;

namespace {

// A resource folder with PNG LUTs: Cold swaps red and blue, Warm inverts red.
class LutEffectTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs and neighbouring tests out of each
        // other's folder.
        root_ = fs::temp_directory_path() /
                ("kv_lut_effect_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "luts" / "preview");
        // The returned Vec3b is in BGR order, so putting r first sends the red level to the blue
        // channel.
        WriteLut("Cold", [](int r, int g, int b) { return cv::Vec3b(uint8_t(r), uint8_t(g), uint8_t(b)); });
        WriteLut("Warm", [](int r, int g, int b) { return cv::Vec3b(uint8_t(b), uint8_t(g), uint8_t(255 - r)); });
        cv::imwrite((root_ / "luts" / "preview" / "Original.png").string(), cv::Mat(18, 32, CV_8UC3, cv::Scalar(40, 80, 200)));
        cv::imwrite((root_ / "luts" / "preview" / "Warm.jpg").string(), cv::Mat(18, 32, CV_8UC3, cv::Scalar(0, 0, 255)));
        folder_ = root_.string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }
    // f(red, green, blue levels) -> output BGR bytes.
    template <class F>
    void WriteLut(const std::string& name, F f) {
        // The picture is 8 x 8 tiles of 64 x 64 pixels: the column in a tile is red, the row is
        // green and the tile number is blue. Levels 0 to 63 are spread over 0 to 255, so level 21
        // becomes 21 * 255 / 63 = 85. Pixel (row 70, column 130) is in tile 8 * 1 + 2 = 10, with
        // green level 6 and red level 2.
        cv::Mat image(512, 512, CV_8UC3);
        for (int row = 0; row < 512; ++row)
            for (int column = 0; column < 512; ++column)
                image.at<cv::Vec3b>(row, column) = f((column % 64) * 255 / 63, (row % 64) * 255 / 63,
                                                     (8 * (row / 64) + column / 64) * 255 / 63);
        ASSERT_TRUE(cv::imwrite((root_ / "luts" / (name + ".png")).string(), image));
    }
    // Returns a reference into the effect's own list, so that assigning to .text changes the
    // effect. An unknown name throws and fails the test instead of writing to some other property.
    static EffectProperty& Prop(CD2DEffectLUT& e, const char* name) {
        for (EffectProperty& p : e.getProperties())
            if (p.name == name) return p;
        throw std::runtime_error(name);
    }
    // The effect is switched off first so that setEnabled(true) is a real change from off to on,
    // made after both texts are in place. Enabling is the step that starts a load.
    static void Select(CD2DEffectLUT& e, const std::string& selected, const std::string& custom = "") {
        e.setEnabled(false);
        Prop(e, "selected").text = selected;
        Prop(e, "custom").text = custom;
        e.setEnabled(true);
    }
    static bool LogHas(const std::string& text) {
        std::ifstream in(g_logfile.Path());
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.find(text) != std::string::npos;
    }

    fs::path root_;
    std::string folder_;
    gfx::DeviceContext context_;
};

}  // namespace

TEST_F(LutEffectTest, IdentityPropertiesAndItemList) {
    CD2DEffectLUT none("");
    EXPECT_STREQ(none.getName(), "LUT");
    EXPECT_EQ(none.getIdText(), "{D8E22E9F-4514-4EC9-BEE1-737D2D0E109A}");
    EXPECT_EQ(none.getCategory(), kCategoryLut);
    // An assertion, because the lines below index the list directly.
    ASSERT_EQ(none.getPropertyCount(), 3);
    EXPECT_TRUE(none.getProperties()[0].items.empty());  // not even "Original"
    EXPECT_EQ(none.getProperties()[0].type, EffectProperty::kItemList);

    // Neither file may show up in the list: one has an upper-case extension, the other is no
    // picture. The temporary stream closes at the end of the statement, so the file exists before
    // the effect looks.
    std::ofstream(root_ / "luts" / "Loud.PNG") << "x";
    std::ofstream(root_ / "luts" / "notes.txt") << "x";
    CD2DEffectLUT lut(folder_);
    EXPECT_EQ(lut.getProperties()[0].items, (std::vector<std::string>{"Original", "Cold", "Warm"}));
    // The list is read again on each getProperties() call here, so a file added after construction
    // appears. Only the last extension is cut off, giving "a.b", and the content "x" shows that
    // listing does not depend on a readable picture.
    std::ofstream(root_ / "luts" / "a.b.png") << "x";
    EXPECT_EQ(lut.getProperties()[0].items, (std::vector<std::string>{"Original", "Cold", "Warm", "a.b"}));
    EXPECT_EQ(lut.getProperties()[1].name, "selected");
    EXPECT_EQ(lut.getProperties()[2].name, "custom");
}

TEST_F(LutEffectTest, EnableLoadsCachesAndColoursTheChain) {
    CD2DEffectLUT lut(folder_);
    lut.createEffectObject(&context_);
    Select(lut, "Original");
    EXPECT_TRUE(lut.isEnabled());
    // "Original" has no table, so the effect stays enabled after Select() and turns itself off
    // only when the properties are applied.
    lut.applyProperties();
    EXPECT_FALSE(lut.isEnabled());  // nothing to apply

    Select(lut, "Warm");
    EXPECT_TRUE(lut.isEnabled());
    EXPECT_EQ(lut.currentKey(), "Warm");
    lut.applyProperties();
    gfx::Surface frame(4, 2);
    gfx::Clear(frame.View(), 0xFFC86432u);  // r 200, g 100, b 50
    gfx::Effect* chain[] = {lut.getEffectObject()};
    context_.Chain().Apply(chain, frame.View());
    // Bytes in a row run blue, green, red, alpha, so index 2 is red: 255 - 200 = 55. The tolerance
    // of 2 leaves room for rounding and for interpolation between the table's 64 levels.
    EXPECT_NEAR(frame.Row(1)[2], 55, 2);  // red inverted
    EXPECT_NEAR(frame.Row(1)[1], 100, 2);
    EXPECT_NEAR(frame.Row(1)[0], 50, 2);

    // Enabling again takes the cached LUT without reading the file.
    fs::remove(root_ / "luts" / "Warm.png");
    // copy_file() without options refuses an existing target, which is why Warm.png is removed
    // first.
    fs::copy_file(root_ / "luts" / "Cold.png", root_ / "luts" / "Warm.png");
    Select(lut, "Warm");
    EXPECT_TRUE(lut.isEnabled());
    EXPECT_EQ(lut.currentKey(), "Warm");
    Select(lut, "Cold");
    // Keys come in the order of first loading, not by name, and enabling Warm twice has left a
    // single entry.
    EXPECT_EQ(lut.cachedKeys(), (std::vector<std::string>{"Warm", "Cold"}));
    Select(lut, "Warm");
    lut.releaseCache();  // the dialog closed: only the LUT in use stays
    EXPECT_EQ(lut.cachedKeys(), (std::vector<std::string>{"Warm"}));
}

TEST_F(LutEffectTest, FailuresLogAndDisable) {
    CD2DEffectLUT lut(folder_);
    lut.createEffectObject(&context_);
    Select(lut, "custom", "");
    EXPECT_FALSE(lut.isEnabled());
    EXPECT_TRUE(LogHas("ERROR in lut effect: can't create lookup table."));
    // Joined to the luts folder, "../luts/Warm" leads to a file that exists, so its refusal cannot
    // come from a missing file. "warm" differs from a listed name only in case.
    for (const char* bad : {"../luts/Warm", "luts/Warm", "Missing", "warm"}) {
        Select(lut, bad);
        EXPECT_FALSE(lut.isEnabled()) << bad;
    }
    const fs::path cube = root_ / "broken.cube";
    // 300 is above the parser's largest grid size of 256, so the load fails at the header and
    // nothing reaches the cache.
    std::ofstream(cube) << "LUT_3D_SIZE 300\n0 0 0\n";
    Select(lut, "custom", cube.string());
    EXPECT_FALSE(lut.isEnabled());
    EXPECT_TRUE(lut.cachedKeys().empty());
}

TEST_F(LutEffectTest, EnablingBeforeTheCanvasDefersTheLoad) {
    CD2DEffectLUT lut(folder_);
    // No effect object exists yet: the effect counts as enabled, but the table is loaded only by
    // applyProperties() after createEffectObject().
    Select(lut, "Cold");
    EXPECT_TRUE(lut.isEnabled());
    EXPECT_TRUE(lut.cachedKeys().empty());
    lut.createEffectObject(&context_);
    lut.applyProperties();
    EXPECT_EQ(lut.currentKey(), "Cold");
    EXPECT_TRUE(lut.isEnabled());
}

TEST_F(LutEffectTest, Previews) {
    CD2DEffectLUT lut(folder_);
    // Four bytes per pixel, filled with 7 so that the alpha of 255 checked below must have been
    // written by the preview.
    std::vector<uint8_t> pixels(32 * 18 * 4, 7);
    EXPECT_FALSE(lut.renderPreview(32, 18, pixels.data(), ""));
    EXPECT_FALSE(lut.renderPreview(32, 18, pixels.data(), "Cold"));  // no .jpg
    EXPECT_FALSE(lut.renderPreview(32, 18, pixels.data(), "../luts/preview/Warm"));
    ASSERT_TRUE(lut.renderPreview(32, 18, pixels.data(), "Warm"));
    // A bound instead of an exact 255, since the stored picture is a JPEG and its compression is
    // lossy.
    EXPECT_GT(pixels[2], 240);  // the stored picture, red
    EXPECT_EQ(pixels[3], 255);

    // A custom preview computes the picture through the file and caches it without using it.
    const fs::path cube = root_ / "swap.cube";
    std::ofstream out(cube);
    out << "LUT_3D_SIZE 2\n";
    // Rows run with red fastest, so k % 2 is the input red and k / 4 the input blue. Row 1, pure
    // red, holds "0 0 1", pure blue.
    for (int k = 0; k < 8; ++k) out << (k / 4) << ' ' << (k / 2 % 2) << ' ' << (k % 2) << '\n';  // red <-> blue
    // The stream stays in scope, so it must be closed here for the rows to be on disk when the
    // preview reads them.
    out.close();
    Prop(lut, "custom").text = cube.string();
    ASSERT_TRUE(lut.renderPreview(32, 18, pixels.data(), "custom"));
    EXPECT_NEAR(pixels[0], 200, 2);  // the reference picture's red now in blue
    EXPECT_NEAR(pixels[2], 40, 2);
    EXPECT_EQ(lut.cachedKeys(), std::vector<std::string>{cube.string()});
    EXPECT_EQ(lut.currentKey(), "");
    // The preview made no table current, so nothing is in use and the cache empties completely.
    lut.releaseCache();
    EXPECT_TRUE(lut.cachedKeys().empty());
    Prop(lut, "custom").text = (root_ / "none.cube").string();
    EXPECT_FALSE(lut.renderPreview(32, 18, pixels.data(), "custom"));
}

// While a LUT file is read the active scene's canvas shows its loading screen. A pipe holds
// the read open until the test writes the file, so the flag is seen while the load is pending.
TEST_F(LutEffectTest, ActiveCanvasShowsLoadingWhileTheFileIsRead) {
    // The scene is destroyed by the canvas thread once marked.
    const std::unique_ptr<CVideoContext, void (*)(CVideoContext*)> scene(new CVideoContext(),
                                                                         [](CVideoContext* c) { c->deleteContext(); });
    CMMFCanvas* canvas = scene->getCanvas();
    ASSERT_EQ(GetActiveContext(), scene.get());
    std::string table = "LUT_3D_SIZE 2\n";
    for (int k = 0; k < 8; ++k)
        table += std::to_string(k / 4) + " " + std::to_string(k / 2 % 2) + " " + std::to_string(k % 2) + "\n";
    const auto poll = [](auto&& done) { return kvtest::WaitUntil(done); };

    const fs::path pipe = root_ / "pipe.cube";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CD2DEffectLUT lut(folder_);
    lut.createEffectObject(&context_);
    Prop(lut, "selected").text = "custom";
    Prop(lut, "custom").text = pipe.string();
    std::atomic<bool> ended{false};
    // Opening a pipe for reading blocks until a writer opens it, so the load needs its own thread
    // while this one watches the flag.
    std::thread loader([&] {
        lut.setEnabled(true);
        ended = true;
    });
    // Also ends when the load returns early, so a failure does not have to wait for the poll to
    // run out.
    EXPECT_TRUE(poll([&] { return canvas->isLoading() || ended; }));
    EXPECT_FALSE(ended);
    // The write end opens once the load has opened the read end.
    int fd = -1;
    // With O_NONBLOCK, opening the write end fails as long as nobody has the read end open.
    // Success therefore shows that the loader has reached the file.
    poll([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0 || ended; });
    if (fd >= 0) {
        // The table is 14 + 8 * 6 = 62 bytes, which fits into the pipe in one write. Closing the
        // descriptor then gives the reader its end of file.
        EXPECT_EQ(::write(fd, table.data(), table.size()), ssize_t(table.size()));
        ::close(fd);
    }
    // After the join setEnabled() has returned, so the flag is read in its final state.
    loader.join();
    EXPECT_FALSE(canvas->isLoading());

    // A file that loads clears the flag as well.
    const fs::path cube = root_ / "swap.cube";
    std::ofstream(cube) << table;
    Select(lut, "custom", cube.string());
    EXPECT_TRUE(lut.isEnabled());
    EXPECT_EQ(lut.currentKey(), cube.string());
    EXPECT_FALSE(canvas->isLoading());
}
