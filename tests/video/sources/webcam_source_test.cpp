/*
 * Runs CMMFWebcamSource against a scripted camera and checks which capture mode it picks, which
 * colours reach its layer, and what start, stop, unplugging and refused access do to its state, to
 * the device and to the log. A test adds a camera, sets path and resolution on the source and
 * starts it; queued frames then travel from the device through the source's read thread to a
 * CMMFLayer. The tests play the canvas thread by calling the layer's init and draw themselves.
 * Frames arrive from another thread, so a picture is polled for with a time limit.
 */
#include "video/sources/webcam_source.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/logfile.h"
#include "platform/gfx/draw.h"
#include "platform/ui/camera_settings_dialog.h"
#include "tests/platform/camera/camera_test_support.h"
#include "video/compositor/layer.h"
#include "tests/tools/wait_for.h"

using kvtest::CameraRig;
using kvtest::Mode;
using namespace platform::camera;
using Clock = std::chrono::steady_clock;
using vcapture::CMMFLayer;
using vcapture::CMMFWebcamSource;

namespace {

using kvtest::LogText;

// In memory this is the byte order 0x30, 0x20, 0x10, 0xFF (blue, green, red, alpha), which the
// pixel checks below compare with to tell an undrawn layer from a picture.
constexpr uint32_t kBackground = 0xFF102030;

// Formats cameras offer that the source does not convert.
constexpr uint32_t kH264 = platform::v4l2::FourCc('H', '2', '6', '4');
constexpr uint32_t kUyvy = platform::v4l2::FourCc('U', 'Y', 'V', 'Y');

// A webcam source on a scripted camera, its layer shown 1:1 in a small picture.
struct WebcamFixture : ::testing::Test {
    CameraRig rig;
    CMMFLayer layer{nullptr};
    // Built on the layer and therefore declared after it: members are destroyed in reverse order,
    // so the source goes first, while its layer and the rig still exist.
    std::unique_ptr<CMMFWebcamSource> source = std::make_unique<CMMFWebcamSource>(layer);
    platform::gfx::Surface target;

    // Uses the same path that startAt sets, so a test calls this first and then starts the source.
    std::shared_ptr<ScriptedCamera> camera(std::vector<ScriptedCamera::Format> formats) {
        return rig.Add("/dev/video0", "Cam", std::move(formats));
    }
    // Path and size come before start, because start opens the device with them.
    void startAt(int32_t width, int32_t height) {
        source->setPath("/dev/video0");
        source->setResolution(width, height);
        source->start();
    }
    // One canvas pass; the centre pixel, or nothing before the layer has a picture.
    std::optional<std::array<uint8_t, 4>> shown() {
        const vcapture::LayerSize size = layer.getNativeSize();
        if (size.width <= 0 || size.height <= 0) return std::nullopt;
        if (target.Width() != size.width || target.Height() != size.height) target.Resize(size.width, size.height);
        layer.setSize(size);
        platform::gfx::Clear(target.View(), kBackground);
        // The pass that initialises the layer returns nothing, so a picture can be seen from the
        // next pass on at the earliest.
        if (!layer.isInitialised()) {
            CMMFLayer::init(&layer);
            return std::nullopt;
        }
        CMMFLayer::draw(&layer, target.View());
        const uint8_t* p = target.Row(size.height / 2) + 4 * (size.width / 2);
        std::array<uint8_t, 4> pixel{p[0], p[1], p[2], p[3]};
        // An untouched background means that the layer drew nothing. A camera picture of exactly
        // this colour would count as nothing too, so the frames queued here use others.
        if (pixel == std::array<uint8_t, 4>{0x30, 0x20, 0x10, 0xFF}) return std::nullopt;
        return pixel;
    }
    // Passes until the layer shows a picture (bounded).
    std::array<uint8_t, 4> waitForPicture() {
        std::optional<std::array<uint8_t, 4>> pixel;
        // The predicate stores the pixel of the pass that succeeded, so no further pass is drawn
        // to fetch it.
        if (kvtest::WaitUntil([&] { return (pixel = shown()).has_value(); })) return *pixel;
        ADD_FAILURE() << "no picture reached the layer";
        // Four zero bytes after the recorded failure: the caller's comparison fails as well,
        // instead of reading an empty optional.
        return {};
    }
};

// Each case asks for 64 x 48 at 30 fps, and the table pins down the choice. Among modes of that
// size in a format the source shows, rates of 25 to 39 qualify while 15 and 40 do not; the last
// one listed wins, except that NV12 beats a later MJPEG. If none qualifies, the device keeps its
// current mode. If that mode cannot be shown, the last showable mode of the size is taken at
// whatever rate, and failing that the first showable mode.
TEST_F(WebcamFixture, CaptureModeChoice) {
    struct Case {
        const char* name;
        std::vector<ScriptedCamera::Format> formats;
        uint32_t format, width, height;
        // Seconds per frame as numerator and denominator, as the device must have it set after
        // start.
        std::pair<uint32_t, uint32_t> interval;
        // What the source reports, in whole frames: {1001, 30000} is 29.97 and gives 29. It need
        // not match the interval: in the BGR24 case the device runs at {1, 10} and the source
        // still reports the 30 it was asked for.
        int32_t frameRate;
    } const cases[] = {
        {"30 fps over 60 fps", {Mode(kFormatYuyv, 64, 48, {{1, 30}}), Mode(kFormatYuyv, 64, 48, {{1, 60}})},
         kFormatYuyv, 64, 48, {1, 30}, 30},
        {"15 fps only keeps the device's own mode", {Mode(kFormatYuyv, 32, 24), Mode(kFormatYuyv, 64, 48, {{1, 15}})},
         kFormatYuyv, 32, 24, {1, 30}, 30},
        {"25 then 30: the later", {Mode(kFormatYuyv, 64, 48, {{1, 25}, {1, 30}})}, kFormatYuyv, 64, 48, {1, 30}, 30},
        {"30 then 25: the later", {Mode(kFormatYuyv, 64, 48, {{1, 30}, {1, 25}})}, kFormatYuyv, 64, 48, {1, 25}, 25},
        {"39 counts, 40 does not", {Mode(kFormatI420, 64, 48, {{1, 39}, {1, 40}})}, kFormatI420, 64, 48, {1, 39}, 39},
        {"29.97 counts as 29", {Mode(kFormatYuyv, 64, 48, {{1001, 30000}})}, kFormatYuyv, 64, 48, {1001, 30000}, 29},
        {"MJPEG at the size over slow YUY2", {Mode(kFormatYuyv, 64, 48, {{1, 10}}), Mode(kFormatMjpeg, 64, 48)},
         kFormatMjpeg, 64, 48, {1, 30}, 30},
        {"NV12 offered at the size and rate wins",
         {Mode(kFormatYuyv, 32, 24), Mode(kFormatNv12, 64, 48), Mode(kFormatMjpeg, 64, 48)}, kFormatNv12, 64, 48,
         {1, 30}, 30},
        {"the last format it shows, not a later one it cannot",
         {Mode(kFormatYuyv, 64, 48), Mode(kFormatMjpeg, 64, 48), Mode(kH264, 64, 48)}, kFormatMjpeg, 64, 48, {1, 30},
         30},
        {"a device left in a format it cannot show: its last shown mode at the size",
         {Mode(kUyvy, 64, 48), Mode(kFormatI420, 64, 48, {{1, 15}}), Mode(kFormatBgr24, 64, 48, {{1, 10}})},
         kFormatBgr24, 64, 48, {1, 10}, 30},
        {"a device left in a format it cannot show: else its first shown mode",
         {Mode(kH264, 64, 48), Mode(kFormatYuyv, 32, 24), Mode(kFormatNv12, 16, 12)}, kFormatYuyv, 32, 24, {1, 30},
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig, layer and source. The source is declared last, so it is
        // destroyed while its device and layer still exist.
        CameraRig caseRig;
        auto device = caseRig.Add("/dev/video0", "Cam", c.formats);
        CMMFLayer caseLayer(nullptr);
        CMMFWebcamSource webcam(caseLayer);
        webcam.setPath("/dev/video0");
        webcam.setResolution(64, 48);
        webcam.setFrameRate(30.0);
        webcam.start();
        // Compared as text so that a failure prints readable format codes instead of two integers.
        EXPECT_EQ(FourCcText(device->PixelFormat()), FourCcText(c.format));
        EXPECT_EQ(device->Width(), c.width);
        EXPECT_EQ(device->Height(), c.height);
        EXPECT_EQ(device->Interval(), c.interval);
        EXPECT_TRUE(device->Streaming());
        int32_t width = 0, height = 0;
        // After start this is the size the device really has, not the one asked for: the case with
        // 15 fps at 64 x 48 gives 32 x 24.
        webcam.getResolution(width, height);
        EXPECT_EQ(width, int32_t(c.width));
        EXPECT_EQ(height, int32_t(c.height));
        EXPECT_EQ(caseLayer.getNativeSize(), (vcapture::LayerSize{int32_t(c.width), int32_t(c.height)}));
        EXPECT_EQ(webcam.getFrameRate(), double(c.frameRate));
    }
}

TEST_F(WebcamFixture, OpenWritesItsDiagnosticsToStandardOutput) {
    camera({Mode(kFormatYuyv, 32, 24, {{1, 15}}), Mode(kFormatYuyv, 64, 48)});
    // The source prints its diagnostics while start opens the device, so the capture has to begin
    // before startAt and can end right after it.
    testing::internal::CaptureStdout();
    startAt(64, 48);
    const std::string out = testing::internal::GetCapturedStdout();
    // The count of 2 is the number of modes the camera above offers.
    EXPECT_NE(out.find("Source media type count: 2, is first stream selected 1."), std::string::npos) << out;
    EXPECT_NE(out.find("Webcam Source type set to: "), std::string::npos);
    EXPECT_NE(out.find("Default output media type for source reader:"), std::string::npos);
    EXPECT_NE(out.find("pWebcamRealSourceType media type defined as:"), std::string::npos);
    EXPECT_NE(out.find("W:64 H: 48"), std::string::npos);
    // The diagnostics go to standard output and not to the log. The whole file is searched, so
    // this also holds for whatever ran earlier with the same log.
    EXPECT_EQ(LogText().find("Webcam Source type set to"), std::string::npos);
}

TEST_F(WebcamFixture, EachDeliveredFormatReachesTheLayerInItsColours) {
    struct Case {
        uint32_t format;
        std::vector<uint8_t> frame;
        std::array<uint8_t, 4> bgra;
        // Allowed difference per byte: 1 for the rounding of the YUV conversion, 3 for MJPEG,
        // which is lossy.
        int tolerance;
    } const cases[] = {
        {kFormatNv12, kvtest::Nv12Frame(32, 24, kvtest::kRed), kvtest::kRedBgra, 1},
        {kFormatYuyv, kvtest::Yuy2Frame(32, 24, kvtest::kRed), kvtest::kRedBgra, 1},
        {kFormatI420, kvtest::I420Frame(32, 24, kvtest::kRed), kvtest::kRedBgra, 1},
        {kFormatMjpeg, kvtest::MjpegFrame(32, 24, {40, 120, 200}), {40, 120, 200, 255}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FourCcText(c.format));
        CameraRig caseRig;
        auto device = caseRig.Add("/dev/video0", "Cam", {Mode(c.format, 32, 24)});
        CMMFLayer caseLayer(nullptr);
        {
            CMMFWebcamSource webcam(caseLayer);
            webcam.setPath("/dev/video0");
            webcam.setResolution(32, 24);
            webcam.start();
            // The layer is made ready before the first picture, as the canvas thread does.
            caseLayer.setSize({32, 24});
            platform::gfx::Surface picture(32, 24);
            CMMFLayer::init(&caseLayer);
            device->QueueFrame(c.frame);
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            std::array<uint8_t, 4> pixel{};
            while (Clock::now() < deadline) {
                platform::gfx::Clear(picture.View(), kBackground);
                CMMFLayer::draw(&caseLayer, picture.View());
                // The centre of the 32 x 24 picture: row 12, pixel 16, 4 bytes per pixel.
                const uint8_t* p = picture.Row(12) + 4 * 16;
                pixel = {p[0], p[1], p[2], p[3]};
                if (pixel != std::array<uint8_t, 4>{0x30, 0x20, 0x10, 0xFF}) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // If the deadline passed, pixel still holds the background, and these comparisons
            // report it.
            for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], c.bgra[i], c.tolerance) << "byte " << i;
        }
    }
}

TEST_F(WebcamFixture, SetFrameRateKeepsWholeFramesPerSecond) {
    // The fraction is cut off, not rounded: 29.97 becomes 29 and not 30.
    source->setFrameRate(29.97);
    double rate = 0;
    source->getFrameRate(rate);
    EXPECT_EQ(rate, 29.0);
    // Converting NaN to an integer is undefined in C++, so the call must leave the old rate in
    // place.
    source->setFrameRate(std::nan(""));
    source->getFrameRate(rate);
    EXPECT_EQ(rate, 29.0);
}

TEST_F(WebcamFixture, StopEndsTheThreadPromptlyReleasesTheDeviceAndClearsTheWholeStateWord) {
    auto device = camera({Mode(kFormatYuyv, 64, 48)});
    const size_t logStart = LogText().size();
    startAt(64, 48);
    source->setPaused(true);
    ASSERT_TRUE(device->Streaming());
    // 0x35 is 0011 0101 in binary, four bits set while the source runs paused. After stop the
    // whole word has to be 0, not just the running bit.
    EXPECT_EQ(source->getFlags(), 0x35u);
    const auto begin = Clock::now();
    source->stop();  // the read thread waits on a camera that sends nothing
    // No frame was queued, so a stop that waited for the next one would not return in this time.
    EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(1500));
    EXPECT_EQ(source->getFlags(), 0u);
    EXPECT_FALSE(source->isActive());
    EXPECT_FALSE(source->isVisible());
    EXPECT_FALSE(device->Streaming());
    EXPECT_EQ(rig.io->OpenDescriptors(), 0u);
    const std::string log = LogText().substr(logStart);
    // Carries the place of the last hit into the next search, so the lines must appear in this
    // order and not merely somewhere in the log.
    size_t at = 0;
    for (const char* line : {"Closing Webcam Source.", "Shutting down source.", "Releasing source reader.",
                             "Releasing color converter.", "Updating state."}) {
        // The leading space and the line end tie the message to the end of a log line.
        at = log.find(std::string(" ") + line + "\r\n", at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(log.find("did not end"), std::string::npos);

    // start opens the device again with the same path and size.
    source->setActive(true);
    source->start();
    EXPECT_TRUE(device->Streaming());
    EXPECT_TRUE(source->isActive());
}

TEST_F(WebcamFixture, UnplugFreezesTheLayerOnTheLastPictureWhileTheSourceReportsRunning) {
    auto device = camera({Mode(kFormatYuyv, 32, 24)});
    startAt(32, 24);
    shown();  // the layer is made ready
    device->QueueFrame(kvtest::Yuy2Frame(32, 24, kvtest::kRed));
    EXPECT_EQ(waitForPicture(), kvtest::kRedBgra);
    device->Unplug();
    // Y 235 with both chroma values at 128 is white. If this frame still came through, the layer
    // would turn from red to white.
    device->QueueFrame(kvtest::Yuy2Frame(32, 24, {235, 128, 128}));
    // Time for a frame to come through wrongly. Without the pause the checks below could pass just
    // because they ran first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(source->isRunning());
    EXPECT_EQ(shown(), kvtest::kRedBgra);
    const auto begin = Clock::now();
    source->stop();
    EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(1500));
    EXPECT_FALSE(source->isRunning());
}

TEST_F(WebcamFixture, ShortBuffersAndOddStridesNeverReachTheLayerBroken) {
    auto device = camera({Mode(kFormatNv12, 31, 17)});
    // Each row of 31 luma bytes is followed by 5 more, a stride of 36; the good frame below is
    // built with the same padding.
    device->SetExtraStride(5);
    startAt(31, 17);
    shown();
    device->QueueFrame({1, 2, 3});  // short: dropped
    device->QueueFrame(kvtest::Nv12Frame(31, 17, kvtest::kRed, 5));
    EXPECT_EQ(waitForPicture(), kvtest::kRedBgra);
    // Both frames were handed over by the device, so the short one was dropped by the source and
    // not lost on the way.
    EXPECT_EQ(device->FramesDelivered(), 2u);
}

TEST_F(WebcamFixture, RefusedAccessLogsTheOpenFailureAndLeavesAnEmptyRunningSource) {
    auto locked = ScriptedCamera::Device("/dev/video0", "Locked", nullptr);
    locked.openError = EACCES;
    rig.io->AddDevice(locked);
    const size_t logStart = LogText().size();
    source->setPath("/dev/video0");
    source->setResolution(64, 48);
    // EACCES comes back as 0x80070005, the Windows code for access denied.
    EXPECT_EQ(source->open(), 0x80070005u);
    source->start();
    EXPECT_TRUE(source->isRunning());
    EXPECT_NE(LogText().find("Failed MFCreateSourceReaderFromMediaSource 0x80070005\r\n", logStart), std::string::npos);
    // No device mode was chosen, so the layer keeps the size that was asked for.
    EXPECT_EQ(layer.getNativeSize(), (vcapture::LayerSize{64, 48}));
    source->stop();
    // Nothing was opened, so stop has no source to shut down and must not log that it did.
    EXPECT_EQ(LogText().find("Shutting down source.", logStart), std::string::npos);
}

TEST_F(WebcamFixture, ACameraWithoutAFormatItShowsIsNotStreamedAndTheOpenFailureIsLogged) {
    auto device = camera({Mode(kUyvy, 64, 48), Mode(kH264, 64, 48)});
    const size_t logStart = LogText().size();
    source->setPath("/dev/video0");
    source->setResolution(64, 48);
    // The device itself can be opened but offers nothing to convert, so the result is the general
    // failure code and not the one for refused access.
    EXPECT_EQ(source->open(), 0x80004005u);
    EXPECT_FALSE(device->Streaming());
    // The failed open must not leave the device's descriptor behind.
    EXPECT_EQ(rig.io->OpenDescriptors(), 0u);
    EXPECT_NE(LogText().find("Failed MFCreateSourceReaderFromMediaSource 0x80004005\r\n", logStart), std::string::npos);
    source->start();
    EXPECT_TRUE(source->isRunning());
    EXPECT_FALSE(device->Streaming());
}

// Takes the place of the camera settings dialog while it exists. It records each request as path
// and caption and keeps the closed callback, so that a test can act as the user closing the
// window.
class ScriptedSettingsDialog : public platform::ui::ICameraSettingsDialog {
public:
    ScriptedSettingsDialog() { platform::ui::SetCameraSettingsDialog(this); }
    // Unregisters itself, since the registered pointer would otherwise outlive the object.
    ~ScriptedSettingsDialog() override { platform::ui::SetCameraSettingsDialog(nullptr); }
    bool Open(const std::string& path, const std::string& caption, std::function<void()> closed) override {
        opened.push_back(path + " " + caption);
        close = std::move(closed);
        return true;
    }
    std::vector<std::string> opened;
    std::function<void()> close;
};

TEST_F(WebcamFixture, OnlyOneSettingsWindowAtATime) {
    ScriptedSettingsDialog dialogs;
    source->setPath("/dev/video0");
    source->setName("USB Camera");
    source->showSettings(7);
    // The first window has not reported that it closed, so this request opens nothing; the
    // callback below is what lets the next one through.
    source->showSettings(8);
    ASSERT_EQ(dialogs.opened, (std::vector<std::string>{"/dev/video0 USB Camera"}));
    dialogs.close();  // the user closes it
    source->showSettings(9);
    EXPECT_EQ(dialogs.opened.size(), 2u);
}

}  // namespace
