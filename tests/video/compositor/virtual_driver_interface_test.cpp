/*
 * Sends pictures through CVirtualDriverInterface and checks what reaches the camera behind it. In
 * most tests the fixture installs a recording driver, the test picks the open formats by bit mask,
 * and SendFrame must deliver one bottom-up buffer, scaled to size, for each open format. The
 * others cover the letterbox arithmetic, the lookup of the camera, a loopback device that vanishes
 * and returns, and the result codes of the driver wrapper. The driver has to be installed before
 * Init and is cleared when a test ends. The global operator new is replaced as well, so that one
 * test can count allocations.
 */
#include "video/compositor/virtual_driver_interface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/sys/result_code.h"
#include "platform/v4l2/scripted_v4l2_io.h"
#include "platform/vcam/loopback_camera.h"
#include "platform/vcam/recording_camera.h"
#include "tests/tools/wait_for.h"

// Counts the allocations of the thread that asks for it, to show a steady frame size costs none.
// The replaced operators pair malloc with free; the compiler cannot see that the pairs match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Kept per thread, so that allocations made by other threads meanwhile do not disturb the count.
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
}  // namespace

// Replaces the operator for the whole program; the default array form ends up here too. A request
// for zero bytes becomes one, because malloc(0) may return null and operator new must not.
void* operator new(size_t size) {
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using platform::vcam::FrameBytes;
using platform::vcam::FormatRowOfSize;
using platform::vcam::RecordingCamera;
using platform::vcam::RecordingCameraDriver;
using vcapture::CVirtualDriverInterface;
using vcapture::FrameImage;
using vcapture::FrameRect;
using vcapture::LetterboxRect;

// The members follow the byte order of a pixel in memory, so red is {0, 0, 255}.
struct Color {
    uint8_t b, g, r;
    bool operator==(const Color&) const = default;
};
constexpr Color kBlack{0, 0, 0};

// A top-down picture whose pixels the test chooses, in 3 or 4 bytes per pixel with spare bytes
// at the end of each row when asked.
struct Picture {
    // The 0xEE bytes survive in the row padding and the fourth channel, which Fill leaves alone,
    // so output that mixed them in would show wrong colours. For 160 x 90 with 3 channels and 16
    // spare bytes, the stride is 496 and the buffer holds 44640 bytes.
    Picture(int width, int height, int channels = 3, int padding = 0)
        : width(width), height(height), channels(channels), stride(width * channels + padding),
          bytes(size_t(stride) * height, 0xEE) {}
    // Returns a reference to the picture itself. After a call on a temporary the result must be
    // copied into a Picture, as the tests do, since a kept reference would dangle.
    template <typename Paint>
    Picture& Fill(Paint paint) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Color c = paint(x, y);
                uint8_t* p = &bytes[size_t(y) * stride + size_t(x) * channels];
                p[0] = c.b, p[1] = c.g, p[2] = c.r;
            }
        return *this;
    }
    // Points into bytes without copying, so the picture has to outlive the image.
    FrameImage Image() const { return {bytes.data(), width, height, stride, channels}; }

    // stride must stay declared before bytes, whose size is computed from it: members are
    // initialised in the order of declaration.
    int width, height, channels, stride;
    std::vector<uint8_t> bytes;
};

// Top half red, bottom half blue.
Color RedOverBlue(int, int y, int height) { return y < height / 2 ? Color{0, 0, 255} : Color{255, 0, 0}; }

// Sent buffers have no row padding and run bottom-up, so row 0 is the lowest line of the output.
Color PixelOf(const RecordingCamera::Frame& frame, int width, int x, int row) {
    const uint8_t* p = &frame.bytes[(size_t(row) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

uint32_t Bits(std::initializer_list<int> rows) {
    uint32_t mask = 0;
    for (int row : rows) mask |= platform::vcam::VirtualCameraFormats[row].bit;
    return mask;
}

class VirtualDriverInterfaceTest : public testing::Test {
protected:
    void SetUp() override { platform::vcam::SetDriver(driver_); }
    void TearDown() override { platform::vcam::SetDriver(nullptr); }
    RecordingCamera& Camera() { return driver_->Camera(); }

    std::shared_ptr<RecordingCameraDriver> driver_ = std::make_shared<RecordingCameraDriver>();
};

struct LetterboxCase {
    const char* what;
    int frameWidth, frameHeight, width, height;
    FrameRect expected;
};

TEST(LetterboxRect, KeepsTheAspectWithEqualBars) {
    // Rectangles read x, y, width, height. The expected values agree with bars rounded to the
    // nearest pixel and the picture taking the rest: 1920x800 at width 1280 is 533.3 high, the bar
    // (720 - 533.3) / 2 rounds to 93, and 720 - 2 * 93 leaves 534. In the same way a single row,
    // 0.67 high, gets bars of 360 and ends with height 0, which is a valid result.
    const LetterboxCase cases[] = {
        {"wider", 1920, 800, 1280, 720, {0, 93, 1280, 534}},
        {"narrower", 1280, 1024, 1280, 720, {190, 0, 900, 720}},
        {"narrower, smaller", 640, 480, 320, 180, {40, 0, 240, 180}},
        {"equal aspect, smaller", 1920, 1080, 640, 360, {0, 0, 640, 360}},
        {"equal aspect, upscaled", 160, 90, 1920, 1080, {0, 0, 1920, 1080}},
        {"narrower, upscaled", 400, 300, 1920, 1080, {240, 0, 1440, 1080}},
        {"1366x768, barely wider", 1366, 768, 1280, 720, {0, 0, 1280, 720}},
        {"1366x768 into 4:3", 1366, 768, 640, 480, {0, 60, 640, 360}},
        {"one row", 1920, 1, 1280, 720, {0, 360, 1280, 0}},
        {"one column", 1, 1080, 1280, 720, {640, 0, 0, 720}},
    };
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LetterboxRect(c.frameWidth, c.frameHeight, c.width, c.height), c.expected);
    }
}

TEST_F(VirtualDriverInterfaceTest, WritesEveryOpenFormatInTableOrderAsItsOwnProperty) {
    const int rows[] = {0, 5, 10, 17};
    // The list is out of order on purpose of the check below: frames must still come as rows 0, 5,
    // 10, 17. A property is the row plus 5, here 5, 10, 15 and 22.
    Camera().SetOpenedFormats(Bits({17, 0, 10, 5}));
    CVirtualDriverInterface output;
    ASSERT_TRUE(output.Init());
    const Picture picture = Picture(1920, 1080).Fill([](int x, int y) { return Color{uint8_t(x), uint8_t(y), 9}; });
    output.SendFrame(picture.Image());
    const auto frames = Camera().Frames();
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].property, 5u + rows[i]);
        EXPECT_EQ(frames[i].count, FrameBytes(rows[i]));
        EXPECT_EQ(frames[i].bytes.size(), FrameBytes(rows[i]));
    }
}

TEST_F(VirtualDriverInterfaceTest, EveryBufferStartsWithThePicturesBottomRowAndTheCallersFrameStaysAsItWas) {
    // Same size, letterboxed with bars, scaled down, scaled up.
    const int rows[] = {FormatRowOfSize(640, 360), FormatRowOfSize(640, 480), FormatRowOfSize(320, 180),
                        FormatRowOfSize(1920, 1080)};
    Camera().SetOpenedFormats(Bits({rows[0], rows[1], rows[2], rows[3]}));
    CVirtualDriverInterface output;
    ASSERT_TRUE(output.Init());
    const Picture picture = Picture(640, 360).Fill([](int x, int y) { return RedOverBlue(x, y, 360); });
    const std::vector<uint8_t> before = picture.bytes;
    output.SendFrame(picture.Image());
    EXPECT_EQ(picture.bytes, before);

    const auto frames = Camera().Frames();
    ASSERT_EQ(frames.size(), 4u);
    for (const auto& frame : frames) {
        const auto& format = platform::vcam::VirtualCameraFormats[frame.property - 5];
        SCOPED_TRACE(std::to_string(format.width) + "x" + std::to_string(format.height));
        const FrameRect rect = LetterboxRect(640, 360, format.width, format.height);
        // Turns top-down rows into buffer rows. For 640x480 the rectangle is {0, 60, 640, 360}:
        // the picture's last line is row 419 from the top, so buffer row 479 - 419 = 60, and its
        // first line is buffer row 479 - 60 = 419.
        const int bottomOfPicture = format.height - 1 - (rect.y + rect.height - 1);
        const int topOfPicture = format.height - 1 - rect.y;
        const int middle = format.width / 2;
        // The parentheses around the colour keep the commas in its braces from splitting the
        // macro's arguments.
        EXPECT_EQ(PixelOf(frame, format.width, middle, bottomOfPicture), (Color{255, 0, 0}));
        EXPECT_EQ(PixelOf(frame, format.width, middle, topOfPicture), (Color{0, 0, 255}));
        // Of the four formats only 640x480 differs in aspect from the picture, so only there are
        // the outermost rows bars.
        if (rect.y > 0) {
            EXPECT_EQ(PixelOf(frame, format.width, middle, 0), kBlack);
            EXPECT_EQ(PixelOf(frame, format.width, middle, format.height - 1), kBlack);
        }
    }
}

TEST_F(VirtualDriverInterfaceTest, ScalesEachPixelToItsNearestSourceInBgrAndBgraAlike) {
    // 160x90 doubled into 320x180: every target pixel is the source pixel at half its place.
    auto paint = [](int x, int y) { return Color{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; };
    Camera().SetOpenedFormats(Bits({0}));
    CVirtualDriverInterface output;
    ASSERT_TRUE(output.Init());
    // One picture in three layouts: packed BGR, BGRA, and BGR with 16 spare bytes per row. All
    // must give identical buffers.
    const Picture pictures[] = {Picture(160, 90).Fill(paint), Picture(160, 90, 4).Fill(paint),
                                Picture(160, 90, 3, 16).Fill(paint)};
    for (const Picture& picture : pictures) output.SendFrame(picture.Image());
    const auto frames = Camera().Frames();
    ASSERT_EQ(frames.size(), 3u);
    // Buffer row 0 comes from source row (179 - 0) / 2 = 89, the last one, and buffer row 179 from
    // source row 0.
    for (int row = 0; row < 180; ++row)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelOf(frames[0], 320, x, row), paint(x / 2, (179 - row) / 2));
    EXPECT_EQ(frames[1].bytes, frames[0].bytes);
    EXPECT_EQ(frames[2].bytes, frames[0].bytes);
}

TEST_F(VirtualDriverInterfaceTest, ScalesEveryFrameSizeIntoEveryFormat) {
    // Sets the lowest kFormatCount bits; a count of 3 would give binary 111.
    Camera().SetOpenedFormats((1u << platform::vcam::kFormatCount) - 1);
    CVirtualDriverInterface output;
    ASSERT_TRUE(output.Init());
    // The thin sizes reach the case where the letterbox has no area, such as 1920x1 in 1280x720
    // with height 0. Each format must still get a full buffer.
    for (const auto& [width, height] : {std::pair{1366, 768}, {1, 1}, {1920, 1}, {1, 1080}, {4096, 2160}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Camera().Clear();
        const Picture picture = Picture(width, height).Fill([](int, int) { return Color{1, 2, 3}; });
        output.SendFrame(picture.Image());
        const auto frames = Camera().Frames();
        ASSERT_EQ(frames.size(), size_t(platform::vcam::kFormatCount));
        for (size_t row = 0; row < frames.size(); ++row) {
            EXPECT_EQ(frames[row].property, 5u + row);
            EXPECT_EQ(frames[row].count, FrameBytes(int(row)));
        }
    }
}

TEST_F(VirtualDriverInterfaceTest, SendsNothingWithoutAnOpenFormatOrWithoutAPicture) {
    CVirtualDriverInterface output;
    ASSERT_TRUE(output.Init());
    const Picture picture = Picture(64, 36);
    Camera().SetOpenedFormats(0);
    output.SendFrame(picture.Image());
    Camera().SetOpenedFormats(Bits({0}));
    // A format is open by now, so the failing query alone has to hold the frame back.
    Camera().FailMaskQuery(true);
    output.SendFrame(picture.Image());
    Camera().FailMaskQuery(false);
    // One fault in each: no pixels, no width, a negative height, a channel count other than 3 or
    // 4, and a stride of 10 where 64 pixels of 3 bytes need 192.
    const FrameImage refused[] = {
        {nullptr, 64, 36, 64 * 3, 3},
        {picture.bytes.data(), 0, 36, 64 * 3, 3},
        {picture.bytes.data(), 64, -1, 64 * 3, 3},
        {picture.bytes.data(), 64, 36, 64 * 3, 1},
        {picture.bytes.data(), 64, 36, 10, 3},
    };
    for (const FrameImage& frame : refused) output.SendFrame(frame);
    EXPECT_EQ(Camera().FrameCount(), 0u);
    // The same output now accepts a good picture, so the refusals left it usable.
    output.SendFrame(picture.Image());
    EXPECT_EQ(Camera().FrameCount(), 1u);
}

TEST_F(VirtualDriverInterfaceTest, ASecondFrameOfTheSameSizeAllocatesNothing) {
    Camera().SetOpenedFormats(Bits({0, FormatRowOfSize(1280, 720), FormatRowOfSize(1920, 1080)}));
    // Allocations by the recorder on this thread would be counted too, so it keeps no bytes and
    // has room for 16 frames; 3 formats times 2 sends make 6.
    Camera().KeepBytes(false);
    Camera().Reserve(16);
    CVirtualDriverInterface output;
    ASSERT_TRUE(output.Init());
    const Picture picture = Picture(1920, 1080).Fill([](int x, int y) { return Color{uint8_t(x), uint8_t(y), 0}; });
    // The first frame may allocate and is sent before counting starts. Counting stops again before
    // the EXPECT lines, which may allocate themselves.
    output.SendFrame(picture.Image());
    t_allocations = 0;
    t_counting = true;
    output.SendFrame(picture.Image());
    t_counting = false;
    EXPECT_EQ(t_allocations, 0);
    EXPECT_EQ(Camera().FrameCount(), 6u);
}

TEST_F(VirtualDriverInterfaceTest, TheCameraIsLookedUpOnceUntilDestroyAndAgainAfterIt) {
    {
        CVirtualDriverInterface output;
        EXPECT_TRUE(output.Init());
        EXPECT_TRUE(output.Init());
        EXPECT_EQ(driver_->FindCalls(), 1);
        output.Destroy();
        output.SendFrame(Picture(320, 180).Image());
        EXPECT_EQ(Camera().FrameCount(), 0u);
    }
    CVirtualDriverInterface again;
    EXPECT_TRUE(again.Init());
    EXPECT_EQ(driver_->FindCalls(), 2);
    again.Destroy();

    driver_->SetPresent(false);
    CVirtualDriverInterface missing;
    EXPECT_FALSE(missing.Init());
    EXPECT_FALSE(missing.Init());
    // Two lookups from before plus one for each failed Init.
    EXPECT_EQ(driver_->FindCalls(), 4);  // a failed lookup is not kept
    EXPECT_EQ(missing.OpenedFormats(), 0u);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(VirtualDriverInterfaceLoopback, AVanishedDeviceIsLoggedOnceAndFramesGoToItAgainWhenItIsBack) {
    platform::sys::ManualClock clock(1000000000);
    auto io = std::make_shared<platform::v4l2::ScriptedV4l2Io>();
    platform::v4l2::ScriptedDevice device;
    device.path = "/dev/video0";
    device.card = platform::vcam::kDriverName;
    device.width = 320;
    device.height = 180;
    device.pixelFormat = platform::v4l2::kPixelFormatYuyv;
    io->AddDevice(device);
    platform::vcam::SetDriver(std::make_shared<platform::vcam::LoopbackCameraDriver>(io, clock));
    const std::string line = "Virtual camera device lost; looking for it again\r\n";
    // The log may hold lines of earlier tests; only text after this point is counted.
    const size_t logStart = kvtest::LogText().size();
    const auto newLog = [&] { return kvtest::LogText().substr(logStart); };
    {
        CVirtualDriverInterface output;
        ASSERT_TRUE(output.Init());
        const Picture picture(320, 180);
        output.SendFrame(picture.Image());
        for (int loss = 1; loss <= 2; ++loss) {
            SCOPED_TRACE(loss);
            io->Vanish("/dev/video0");
            // Three frames meet the missing device, yet each loss may add only one line.
            for (int frame = 0; frame < 3; ++frame) output.SendFrame(picture.Image());
            EXPECT_EQ(Occurrences(newLog(), line), size_t(loss));
            EXPECT_EQ(output.OpenedFormats(), 0u);
            io->AddDevice(device);
            // Moves the clock past the back-off without sleeping, so the next frame may look for
            // the device again.
            clock.AdvanceMs(platform::vcam::kVanishedDeviceBackOffMs);
            output.SendFrame(picture.Image());
            // One write from before the loop and one after each return: two after the first loss,
            // three after the second. Frames sent while the device was gone are not delivered
            // later.
            EXPECT_EQ(io->Writes("/dev/video0").size(), size_t(loss + 1));
            EXPECT_EQ(Occurrences(newLog(), line), size_t(loss));
        }
        output.Destroy();
    }
    platform::vcam::SetDriver(nullptr);
}

TEST_F(VirtualDriverInterfaceTest, TheWrapperAnswersWithResultCodes) {
    driver::CWd3ProxyPluginIFace wrapper(Camera());
    uint32_t value = 0;
    EXPECT_EQ(wrapper.SetControlValue(77), 0u);
    EXPECT_EQ(wrapper.GetControlValue(&value), 0u);
    EXPECT_EQ(value, 77u);
    Camera().SetOpenedFormats(0x30);
    uint32_t mask = 0;
    EXPECT_EQ(wrapper.GetOpenedFormats(&mask), 0u);
    EXPECT_EQ(mask, 0x30u);
    Camera().FailMaskQuery(true);
    // A failed query must leave the caller's variable alone; 5 differs from the 0x30 read before,
    // so a stray write would show.
    mask = 5;
    EXPECT_EQ(wrapper.GetOpenedFormats(&mask), platform::sys::kResultFail);
    EXPECT_EQ(mask, 5u);
}

}  // namespace
