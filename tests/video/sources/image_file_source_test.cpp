/*
 * Runs an image source on a manual clock against a layer that writes down what it is sent, so the
 * spacing of slides and animation frames can be checked to the millisecond. The ImageFiles fixture
 * writes pictures into a folder of its own and hands them to a source as one path or as a slide
 * list. From start on, the source sends its pictures to the layer, and the test waits for a number
 * of them before it stops the source and looks at the record. Source and layer share one clock, so
 * a recorded time is the source's own time at that send. Files that are missing or broken are
 * checked through the exception from start, the log and the source's running state.
 */
#include "video/sources/image_file_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <webp/encode.h>
#include <webp/mux.h>

#include "base/kv_except.h"
#include "platform/gfx/draw.h"
#include "tests/tools/gif_writer.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/layer.h"
#include "video/sources/still_picture.h"

using vcapture::CImageFileSource;
using Mode = CImageFileSource::Mode;
using kvtest::kGifBlue;
using kvtest::kGifGreen;
using kvtest::kGifRed;

namespace {

// A layer that notes when each picture arrived on the manual clock, its size and its middle pixel
// (premultiplied BGRA read little-endian).
class RecordingLayer : public vcapture::CMMFLayer {
public:
    explicit RecordingLayer(platform::sys::ManualClock& clock) : CMMFLayer(nullptr), clock_(clock) {}
    struct Frame {
        int64_t ms;
        int32_t width, height;
        uint32_t middle;
    };
    void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                   const vcapture::FrameMask* mask) override {
        uint32_t middle = 0;
        // The offset takes four bytes per pixel and rows without gaps: for 8 x 8 it is (4 * 8 + 4)
        // * 4 = byte 144, the pixel at column 4, row 4. Copying the bytes avoids reading a
        // uint32_t through a pointer that may not be aligned for it.
        std::memcpy(&middle, pixels + (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 4, 4);
        // Pictures come from start on the test's thread and later from the source's thread, while
        // the test polls the count, so the list needs the lock.
        std::lock_guard<std::mutex> guard(lock_);
        frames_.push_back({clock_.Ns() / 1000000, width, height, middle});
        // The guard still holds here, so the base class runs under lock_. Nothing it calls may ask
        // this layer for frames() or count(), because std::mutex cannot be locked twice by one
        // thread.
        CMMFLayer::sendFrame(pixels, width, height, format, mask);
    }
    // Returns a copy, so a test can walk through it while the source's thread goes on adding
    // frames.
    std::vector<Frame> frames() const {
        std::lock_guard<std::mutex> guard(lock_);
        return frames_;
    }
    size_t count() const { return frames().size(); }
    // Waits for at least n pictures. More may have arrived by the time it returns, so tests look
    // at fixed positions or work with the real size.
    bool waitFor(size_t n) const { return kvtest::WaitUntil([&] { return count() >= n; }); }

private:
    platform::sys::ManualClock& clock_;
    mutable std::mutex lock_;
    std::vector<Frame> frames_;
};

// Alpha is the top byte, then red, green and blue. The same numbers serve as WebP's argb input and
// as the value read back from little-endian BGRA, so they can be compared without conversion.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

struct ImageFiles : ::testing::Test {
    // The process id and the test's name keep test processes that run side by side from writing
    // into, or removing, each other's files.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("kv_image_source_" + std::to_string(::getpid()) + "_" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Must stay above layer: members are built in the order they are declared, and the layer keeps
    // a reference to this clock.
    platform::sys::ManualClock clock;
    RecordingLayer layer{clock};

    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The colour is given blue first, as OpenCV has it, so {0, 0, 255} makes the picture that the
    // layer records as kRed.
    std::string png(const std::string& name, int width, int height, const cv::Scalar& bgr) {
        const std::string path = (folder / name).string();
        cv::imwrite(path, cv::Mat(height, width, CV_8UC3, bgr));
        return path;
    }
    // The screen is 8 x 8 in every file made here, so the recorded middle pixel is the one at
    // column 4, row 4. Frame plans have to cover that pixel if they are meant to change it.
    std::string gif(const std::string& name, const std::vector<kvtest::GifFramePlan>& frames) {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(kvtest::WriteGif(path, 8, 8, frames));
        return path;
    }
    // Solid frames of 8 x 8, each shown for its own delayMs.
    std::string webp(const std::string& name, const std::vector<uint32_t>& colors, int delayMs) {
        const std::string path = (folder / name).string();
        WebPAnimEncoderOptions options;
        WebPAnimEncoderOptionsInit(&options);
        WebPAnimEncoder* encoder = WebPAnimEncoderNew(8, 8, &options);
        WebPConfig config;
        WebPConfigInit(&config);
        // Lossless, because the tests compare the decoded colours for equality.
        config.lossless = 1;
        // Timestamps are the moments at which frames begin. Three colours at 700 ms start at 0,
        // 700 and 1400.
        int timestamp = 0;
        for (const uint32_t color : colors) {
            WebPPicture picture;
            WebPPictureInit(&picture);
            picture.width = picture.height = 8;
            // Has to be set before the allocation, which then makes the argb plane that the loop
            // below fills instead of YUV planes.
            picture.use_argb = 1;
            WebPPictureAlloc(&picture);
            for (int i = 0; i < 64; ++i) picture.argb[i] = color;
            EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
            WebPPictureFree(&picture);
            timestamp += delayMs;
        }
        // A null picture ends the animation. Its timestamp, 2100 in the example of three frames,
        // is what gives the last frame its length.
        WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
        WebPData data;
        WebPDataInit(&data);
        EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.bytes), std::streamsize(data.size));
        // The assembled bytes belong to the caller, so they are released here, after they have
        // been written out.
        WebPDataClear(&data);
        WebPAnimEncoderDelete(encoder);
        return path;
    }
    void setSlideshow(CImageFileSource& source, const std::vector<std::string>& files, int32_t intervalMs) {
        source.getParams()->getParam("Images")->setList(files);
        source.getParams()->getParam("interval")->setInt(intervalMs);
    }
};

// The time between the pictures the thread sent (the first picture, sent by start, left out).
std::vector<int64_t> Gaps(const std::vector<RecordingLayer::Frame>& frames, size_t count) {
    std::vector<int64_t> gaps;
    // Entry i is the time since the picture before it, and the first one taken is from frame 1 to
    // frame 2. Seven frames and a count of 5 give the gaps ending at frames 2 to 6. With fewer
    // frames the result is shorter, so callers first wait for enough pictures.
    for (size_t i = 2; i < frames.size() && gaps.size() < count; ++i) gaps.push_back(frames[i].ms - frames[i - 1].ms);
    return gaps;
}

// Each side is limited on its own, so the proportions may change: 2000 x 500 becomes 1280 x 500,
// with (720 - 500) / 2 = 110 rows free above it. Smaller pictures keep their size: 800 x 600
// starts at (240, 60). Odd remainders round down, which puts the 1 x 1 picture at (639, 359).
TEST(Slides, AreShrunkSideBySideAndCentred) {
    struct Case {
        int width, height;
        cv::Rect shown;
    } const cases[] = {
        {1920, 1080, {0, 0, 1280, 720}},
        {800, 600, {240, 60, 800, 600}},
        {2000, 500, {0, 110, 1280, 500}},
        {1280, 720, {0, 0, 1280, 720}},
        {1, 1, {639, 359, 1, 1}},
    };
    for (const Case& c : cases) {
        platform::gfx::Surface picture(c.width, c.height);
        // An opaque fill, so that any pixel of the slide with alpha above zero belongs to the
        // picture and the rest is border.
        platform::gfx::Clear(picture.View(), 0xFF102030);
        const platform::gfx::Surface slide = vcapture::MakeSlide(picture.View(), 1280, 720);
        ASSERT_EQ(slide.Width(), 1280);
        ASSERT_EQ(slide.Height(), 720);
        cv::Mat alpha;
        cv::extractChannel(slide.View().Mat(), alpha, 3);
        EXPECT_EQ(cv::boundingRect(alpha), c.shown) << c.width << "x" << c.height;
        // The bounding box alone would also fit a picture with holes. Only when the number of
        // covered pixels equals the area is the rectangle filled.
        EXPECT_EQ(cv::countNonZero(alpha), c.shown.area()) << c.width << "x" << c.height;
    }
}

// The missing file keeps its place in the list: it counts among the four slides and takes its turn
// as a transparent picture. The 100 x 100 slide still covers the recorded middle pixel, since
// centred it spans columns 590 to 689 and rows 310 to 409.
TEST_F(ImageFiles, SlideshowShowsItsSlidesInOrderAtTheInterval) {
    CImageFileSource source(&layer, clock);
    setSlideshow(source, {png("r.png", 1920, 1080, {0, 0, 255}), png("g.png", 800, 600, {0, 255, 0}),
                          (folder / "missing.png").string(), png("b.png", 100, 100, {255, 0, 0})},
                 3000);
    source.start();
    EXPECT_EQ(source.mode(), Mode::Slideshow);
    EXPECT_EQ(source.slideCount(), 4u);
    ASSERT_TRUE(layer.waitFor(7));
    source.stop();
    const auto frames = layer.frames();
    // start shows slide 0 at once; the thread then shows 0, 1, 2, 3, 0, ... 3 s apart.
    const uint32_t expected[] = {kRed, kRed, kGreen, 0, kBlue, kRed, kGreen};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(frames[i].middle, expected[i]) << i;
        EXPECT_EQ(frames[i].width, 1280);
        EXPECT_EQ(frames[i].height, 720);
    }
    for (const int64_t gap : Gaps(frames, 5)) EXPECT_EQ(gap, 3000);
}

// Sixteen-bit values are scaled down, so 65535 becomes 255, and a single grey channel is spread
// over all three colours with full alpha, so 0x80 becomes 0xFF808080. Frame 0 is the one start
// sends, which is why the three slides are looked up at frames 1 to 3.
TEST_F(ImageFiles, GreyAndSixteenBitSlidesBecomeEightBitColour) {
    const std::string grey16 = (folder / "grey16.png").string();
    ASSERT_TRUE(cv::imwrite(grey16, cv::Mat(90, 160, CV_16UC1, cv::Scalar(65535))));
    const std::string grey8 = (folder / "grey8.png").string();
    ASSERT_TRUE(cv::imwrite(grey8, cv::Mat(90, 160, CV_8UC1, cv::Scalar(0x80))));
    const std::string colour16 = (folder / "colour16.png").string();
    ASSERT_TRUE(cv::imwrite(colour16, cv::Mat(90, 160, CV_16UC3, cv::Scalar(0, 0, 65535))));
    CImageFileSource source(&layer, clock);
    setSlideshow(source, {grey16, grey8, colour16}, 3000);
    source.start();
    ASSERT_TRUE(layer.waitFor(4));
    source.stop();
    const auto frames = layer.frames();
    EXPECT_EQ(frames[1].middle, 0xFFFFFFFFu);
    EXPECT_EQ(frames[2].middle, 0xFF808080u);
    EXPECT_EQ(frames[3].middle, kRed);
}

// A second start has to build the list anew. Adding to the slides of the first run would give 4.
TEST_F(ImageFiles, RestartedSlideshowHasEachSlideOnce) {
    CImageFileSource source(&layer, clock);
    setSlideshow(source, {png("r.png", 10, 10, {0, 0, 255}), png("g.png", 10, 10, {0, 255, 0})}, 3000);
    source.start();
    source.stop();
    source.start();
    EXPECT_EQ(source.slideCount(), 2u);
}

TEST_F(ImageFiles, PausedSlideshowSendsNothingAndGoesOnWithTheNextSlide) {
    CImageFileSource source(&layer, clock);
    setSlideshow(source, {png("r.png", 10, 10, {0, 0, 255}), png("g.png", 10, 10, {0, 255, 0}),
                          png("b.png", 10, 10, {255, 0, 0})},
                 3000);
    source.start();
    ASSERT_TRUE(layer.waitFor(3));
    source.setPaused(true);
    const size_t paused = layer.count();
    const int64_t pausedAt = clock.Ns() / 1000000;
    // One slide may still come from the pass in progress; then many muted passes go by.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Ns() / 1000000 > pausedAt + 30000; }));
    const size_t whilePaused = layer.count();
    EXPECT_LE(whilePaused, paused + 1);
    source.setPaused(false);
    ASSERT_TRUE(layer.waitFor(whilePaused + 3));
    source.stop();
    const auto frames = layer.frames();
    const uint32_t cycle[] = {kRed, kGreen, kBlue};
    // From frame 1 on, frame i must be slide (i - 1) % 3, across the pause as well: a slide
    // skipped or repeated there would shift all that follow. Frame 0 is left out because start
    // sends slide 0 in addition to the cycle.
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].middle, cycle[(i - 1) % 3]) << i;
}

TEST_F(ImageFiles, GifFramesShowForTheirDelayAtLeastTenMilliseconds) {
    struct Case {
        // In hundredths of a second: 0 and 1 both end up at 10 ms and 5 gives 50 ms. The value -1
        // writes a frame without any delay, which then shows for 100 ms.
        int delayCs;
        int64_t gapMs;
    } const cases[] = {{0, 10}, {1, 10}, {5, 50}, {-1, 100}};
    for (const Case& c : cases) {
        // A layer for each case, so that waitFor and the frame numbers begin at zero. The clock
        // runs on from case to case, which does no harm since only differences are compared.
        RecordingLayer own(clock);
        CImageFileSource source(&own, clock);
        source.setPath(gif("a" + std::to_string(c.delayCs) + ".gif",
                           {{0, 0, 8, 8, c.delayCs, 1}, {0, 0, 8, 8, c.delayCs, 2}})
                           .c_str());
        source.start();
        ASSERT_TRUE(own.waitFor(5));
        source.stop();
        const auto frames = own.frames();
        EXPECT_EQ(source.mode(), Mode::Gif);
        EXPECT_EQ(frames[0].middle, kGifRed);
        EXPECT_EQ(frames[1].middle, kGifGreen);
        // Checked from the very first gap, unlike a slideshow: here frame 0 is red and frame 1
        // already green, so no extra first picture has to be left out.
        for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].ms - frames[i - 1].ms, c.gapMs) << c.delayCs;
    }
}

// Frames that hold only a changed corner show the picture the frames before them left.
TEST_F(ImageFiles, GifPatchFramesShowOverThePictureBeforeThem) {
    CImageFileSource source(&layer, clock);
    // The two patches cover columns and rows 0 to 1 and 6 to 7, so neither touches the recorded
    // pixel at (4, 4). It stays red only if each patch is drawn over the picture before it. The
    // fourth picture waited for is already past the last frame.
    source.setPath(gif("patches.gif", {{0, 0, 8, 8, 1, 1}, {0, 0, 2, 2, 1, 3}, {6, 6, 2, 2, 1, 2}}).c_str());
    source.start();
    ASSERT_TRUE(layer.waitFor(4));
    source.stop();
    for (const auto& frame : layer.frames()) EXPECT_EQ(frame.middle, kGifRed);
}

// The extension is matched with its case, so ".GIF" does not play: the blue first frame is sent
// again and again at the idle interval, and the 50 ms delay and the green second frame have no
// effect.
TEST_F(ImageFiles, GifWithCapitalExtensionIsAStillOfItsFirstFrame) {
    CImageFileSource source(&layer, clock);
    source.setPath(gif("still.GIF", {{0, 0, 8, 8, 5, 3}, {0, 0, 8, 8, 5, 2}}).c_str());
    source.start();
    ASSERT_TRUE(layer.waitFor(4));
    source.stop();
    EXPECT_EQ(source.mode(), Mode::Still);
    for (const auto& frame : layer.frames()) {
        EXPECT_EQ(frame.middle, kGifBlue);
        EXPECT_EQ(frame.width, 8);
    }
    EXPECT_EQ(Gaps(layer.frames(), 1).at(0), CImageFileSource::kIdleMs);
}

TEST_F(ImageFiles, WebpPlaysAtATenthOfASecondAndASingleFrameIsAStill) {
    struct Case {
        std::vector<uint32_t> colors;
        Mode mode;
        int64_t gapMs;
    } const cases[] = {
        {{kRed, kGreen, kBlue}, Mode::AnimatedWebp, 100},
        {{kGreen}, Mode::Still, 250},
    };
    for (const Case& c : cases) {
        RecordingLayer own(clock);
        CImageFileSource source(&own, clock);
        // The file asks for 700 ms a frame, far from both expected gaps, so a source that followed
        // the file's own timing would fail here.
        source.setPath(webp("a" + std::to_string(c.colors.size()) + ".webp", c.colors, 700).c_str());
        source.start();
        EXPECT_EQ(source.mode(), c.mode);
        ASSERT_TRUE(own.waitFor(5));
        source.stop();
        const auto frames = own.frames();
        EXPECT_EQ(frames[0].middle, c.colors[0]);
        // Frame 1 shows the first colour again, because the cycle begins anew after the picture
        // that start sent. With three colours, frame 4 is colour (4 - 1) % 3 = 0.
        for (size_t i = 1; i < 5; ++i) EXPECT_EQ(frames[i].middle, c.colors[(i - 1) % c.colors.size()]) << i;
        for (const int64_t gap : Gaps(frames, 3)) EXPECT_EQ(gap, c.gapMs);
    }
}

TEST_F(ImageFiles, MissingFileIsReportedByStart) {
    // An empty path, a name that does not exist and a folder all count as not found, and the
    // message quotes the path just as it was set.
    for (const std::string& path : {std::string(), (folder / "gone.png").string(), folder.string()}) {
        CImageFileSource source(&layer, clock);
        source.setPath(path.c_str());
        try {
            source.start();
            ADD_FAILURE() << path;
        } catch (const CKVExcept& e) {
            EXPECT_EQ(std::string(e.Message()), "File not found\n\"" + path + "\"");
        }
        EXPECT_FALSE(source.isRunning());
    }
}

TEST_F(ImageFiles, BrokenAnimationStopsTheSource) {
    for (const char* name : {"broken.gif", "broken.webp"}) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << "GIF89a RIFF not really a picture";
        // The log is shared by the whole process, so each search starts where the log ended before
        // this case. Otherwise the message from broken.gif would also satisfy broken.webp.
        const size_t logStart = kvtest::LogText().size();
        CImageFileSource source(&layer, clock);
        source.setPath(path.c_str());
        // Does not throw, because the file exists. That its content is unusable shows only
        // afterwards, when the source stops by itself.
        source.start();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !source.isRunning(); })) << name;
        EXPECT_EQ(layer.count(), 0u);
        EXPECT_NE(kvtest::LogText().find("ERROR when gif load.", logStart), std::string::npos) << name;
    }
}

TEST_F(ImageFiles, AnimationWhoseFramesAllFailStopsAfterTheSixtyFirstFailure) {
    // One 1 x 1 frame without any colour table: the file opens, but no frame can be drawn.
    const std::string path = (folder / "nocolours.gif").string();
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0, 0, 0,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    const size_t logStart = kvtest::LogText().size();
    CImageFileSource source(&layer, clock);
    source.setPath(path.c_str());
    source.start();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !source.isRunning(); }));
    EXPECT_EQ(CImageFileSource::FailedPasses(), CImageFileSource::kMaxFailedPasses + 1);
    // Sixty waits of the first frame delay between the 61 passes.
    EXPECT_EQ(clock.Ns() / 1000000, CImageFileSource::kMaxFailedPasses * CImageFileSource::kFirstFrameDelayMs);
    EXPECT_EQ(layer.count(), 0u);
    EXPECT_NE(kvtest::LogText().find("ERROR in CImageSource. Source is Stoped.", logStart), std::string::npos);
}

TEST_F(ImageFiles, UnreadableSlideIsTransparentAndLogged) {
    const size_t logStart = kvtest::LogText().size();
    const std::string garbage = (folder / "garbage.png").string();
    std::ofstream(garbage) << "\x89PNG but no picture";
    CImageFileSource source(&layer, clock);
    setSlideshow(source, {garbage}, 3000);
    source.start();
    ASSERT_TRUE(layer.waitFor(2));
    source.stop();
    // Frame 1 is the slide as the thread shows it: a full 1280 x 720 picture that is transparent
    // throughout, not a turn left out.
    EXPECT_EQ(layer.frames()[1].middle, 0u);
    EXPECT_EQ(layer.frames()[1].width, 1280);
    EXPECT_NE(kvtest::LogText().find(garbage, logStart), std::string::npos);
}

// Nothing is opened here, only the text is set and read back. A name of 600 characters is longer
// than common Linux file systems allow, and it would not come back whole from a short fixed
// buffer.
TEST_F(ImageFiles, FileNameIsTheWholePath) {
    CImageFileSource source(&layer, clock);
    const std::string path = (folder / std::string(600, 'x')).string() + ".png";
    source.setPath(path.c_str());
    EXPECT_EQ(source.getFileName(), path);
}

}  // namespace
