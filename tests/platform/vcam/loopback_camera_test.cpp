/*
 * Exercises the loopback camera driver against a scripted V4L2 layer that logs its calls, so a
 * test can compare what was opened, configured, streamed, written and closed, and in what order. A
 * test scripts one or more devices, asks the driver for a camera by name, may send it bottom-up
 * BGR frames, then reads back the call log or the YUYV buffers written. The test and the driver
 * share the io object, which lets a test remove or replace the device under a bound camera. The
 * back-off tests also pass in a clock moved by hand, so no real time has to go by.
 */
#include "platform/vcam/loopback_camera.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/v4l2/scripted_v4l2_io.h"
#include "platform/vcam/virtual_camera_formats.h"

namespace {

using platform::v4l2::FourCc;
using platform::v4l2::kPixelFormatYuyv;
using platform::v4l2::ScriptedDevice;
using platform::v4l2::ScriptedV4l2Io;
using platform::vcam::FrameBytes;
using platform::vcam::kDriverName;
using platform::vcam::kFirstFrameProperty;
using platform::vcam::LoopbackCameraDriver;

// A device that carries the wanted label. Driver name and capabilities stay at the ScriptedDevice
// defaults, which the driver accepts; zero for size and format stands for a device nobody has
// configured yet.
ScriptedDevice Loopback(std::string path, uint32_t width = 0, uint32_t height = 0, uint32_t format = 0) {
    ScriptedDevice device;
    device.path = std::move(path);
    device.card = kDriverName;
    device.width = width;
    device.height = height;
    device.pixelFormat = format;
    return device;
}

bool Contains(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A device that must be turned down. Each row spoils one part of the match: the first two the
// label, the third the driver name, though it can do output, and the fourth the output capability.
struct Decoy {
    const char* what;
    std::string driver;
    std::string card;
    uint32_t caps;
};

TEST(LoopbackCamera, BindsOnlyALoopbackOutputLabelledExactlyWithTheName) {
    using platform::v4l2::kCapVideoCapture;
    using platform::v4l2::kCapVideoOutput;
    const Decoy decoys[] = {
        {"another label", "v4l2 loopback", "OBS Virtual Camera", kCapVideoOutput},
        {"the label with more after it", "v4l2 loopback", "Kestrava Video Driver 2", kCapVideoOutput},
        {"a webcam wearing the label", "uvcvideo", kDriverName, kCapVideoCapture | kCapVideoOutput},
        {"a loopback device another writer holds", "v4l2 loopback", kDriverName, kCapVideoCapture},
    };
    for (const Decoy& decoy : decoys) {
        SCOPED_TRACE(decoy.what);
        // With a good device behind the decoy, the search must go on past it; without one, the
        // decoy must not be taken as a last resort.
        for (const bool withGood : {true, false}) {
            auto io = std::make_shared<ScriptedV4l2Io>();
            ScriptedDevice bad = Loopback("/dev/video0");
            bad.driver = decoy.driver;
            bad.card = decoy.card;
            bad.deviceCaps = decoy.caps;
            io->AddDevice(bad);
            if (withGood) io->AddDevice(Loopback("/dev/video1"));
            // The driver is a temporary that is gone after this statement, so the camera must work
            // on without it.
            auto camera = LoopbackCameraDriver(io).FindByName(kDriverName);
            EXPECT_EQ(camera != nullptr, withGood);
            EXPECT_TRUE(Contains(io->Calls(), "close /dev/video0"));
            // This is the format an unconfigured device would be given, so its absence shows that
            // the decoy was turned down before its settings were touched.
            EXPECT_FALSE(Contains(io->Calls(), "S_FMT /dev/video0 1280x720 YUYV"));
            // The decoy's descriptor is closed in both runs; the one left open belongs to the
            // bound camera and goes when that is released.
            EXPECT_EQ(io->OpenDescriptors(), withGood ? 1u : 0u);
            camera.reset();
            EXPECT_EQ(io->OpenDescriptors(), 0u);
        }
    }
}

TEST(LoopbackCamera, PassesOverADeviceItCannotOpen) {
    auto io = std::make_shared<ScriptedV4l2Io>();
    ScriptedDevice locked = Loopback("/dev/video0");
    // The locked device comes before the usable one, so an error on open may rule out that one
    // device but must not end the search.
    locked.openError = EACCES;
    io->AddDevice(locked);
    io->AddDevice(Loopback("/dev/video3"));
    EXPECT_NE(LoopbackCameraDriver(io).FindByName(kDriverName), nullptr);
    EXPECT_TRUE(Contains(io->Calls(), "S_FMT /dev/video3 1280x720 YUYV"));
}

// One starting configuration and what binding makes of it. The mask holds a single bit for the
// bound size: 0x40 for 640x480, 0x400 for 1280x720.
struct FormatCase {
    const char* what;
    uint32_t width, height, format;
    const char* setCall;  // null: the configured format is kept
    uint32_t mask;
};

TEST(LoopbackCamera, KeepsAConfiguredCameraSizeElseSets1280x720Yuyv) {
    // Size and pixel format are judged apart. 1000x500 is no camera size, so it gives way to
    // 1280x720 although it is already YUYV; 1920x1080 in another pixel format keeps its size and
    // is only switched to YUYV.
    const FormatCase cases[] = {
        {"configured 640x480 YUYV", 640, 480, kPixelFormatYuyv, nullptr, 0x40},
        {"nothing configured", 0, 0, 0, "S_FMT /dev/video0 1280x720 YUYV", 0x400},
        {"a size the camera does not have", 1000, 500, kPixelFormatYuyv, "S_FMT /dev/video0 1280x720 YUYV", 0x400},
        {"a camera size in another pixel format", 1920, 1080, FourCc('Y', 'U', '1', '2'),
         "S_FMT /dev/video0 1920x1080 YUYV", 0x8000},
        {"the largest size", 2048, 1536, kPixelFormatYuyv, nullptr, 0x20000},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto io = std::make_shared<ScriptedV4l2Io>();
        io->AddDevice(Loopback("/dev/video0", c.width, c.height, c.format));
        auto camera = LoopbackCameraDriver(io).FindByName(kDriverName);
        ASSERT_NE(camera, nullptr);
        const auto calls = io->Calls();
        // Looks for any call that begins with S_FMT, not just the expected one, so a needless
        // format change also fails the cases that should keep theirs.
        const bool set = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("S_FMT", 0) == 0;
        });
        EXPECT_EQ(set, c.setCall != nullptr);
        if (c.setCall) {
            EXPECT_TRUE(Contains(calls, c.setCall));
        }
        uint32_t mask = 0;
        EXPECT_TRUE(camera->GetOpenedFormats(mask));
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(LoopbackCamera, ADeviceThatRefusesTheFormatIsNotBound) {
    auto io = std::make_shared<ScriptedV4l2Io>();
    ScriptedDevice busy = Loopback("/dev/video0");
    // The device matches in name and opens, and fails only when its format is set. The search must
    // then close it again, hence no open descriptors at the end.
    busy.setFormatError = EBUSY;
    io->AddDevice(busy);
    EXPECT_EQ(LoopbackCameraDriver(io).FindByName(kDriverName), nullptr);
    EXPECT_EQ(io->OpenDescriptors(), 0u);
}

// A 320x180 picture: the top half four stripes of colours, the bottom half four others.
struct Bgr {
    uint8_t b, g, r;
};
// Top and bottom share no colour, so a picture written upside down cannot pass.
const Bgr kTop[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
const Bgr kBottom[4] = {{0, 0, 0}, {40, 120, 200}, {200, 60, 10}, {128, 128, 128}};
constexpr int kWidth = 320, kHeight = 180;

// Each stripe is 80 pixels wide and each half 90 rows high: x = 85, y = 0 gives 85 / 80 = 1, the
// green of the top half.
Bgr PictureAt(int x, int y) { return (y < kHeight / 2 ? kTop : kBottom)[x / (kWidth / 4)]; }

// BT.601 studio range.
int Luma(const Bgr& c) { return int(std::lround(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255)); }
// The weights add up to zero, so any grey gives exactly 128. Pure blue gives 128 + 112 = 240, the
// upper end of the range.
int Cb(const Bgr& c) { return int(std::lround(128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255)); }
// Here pure red reaches 240, and greys again give 128.
int Cr(const Bgr& c) { return int(std::lround(128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255)); }

TEST(LoopbackCamera, WritesTheBottomUpFrameTopDownAsStudioRangeYuyv) {
    auto io = std::make_shared<ScriptedV4l2Io>();
    io->AddDevice(Loopback("/dev/video0", kWidth, kHeight, kPixelFormatYuyv));
    auto camera = LoopbackCameraDriver(io).FindByName(kDriverName);
    ASSERT_NE(camera, nullptr);

    std::vector<uint8_t> bottomUp(FrameBytes(0));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Bgr c = PictureAt(x, y);
            // Turns the rows over: picture row 0 goes to memory row 179, at byte 179 * 320 * 3 =
            // 171840.
            uint8_t* p = &bottomUp[(size_t(kHeight - 1 - y) * kWidth + x) * 3];
            p[0] = c.b, p[1] = c.g, p[2] = c.r;
        }
    // Kept to show that the conversion leaves the caller's buffer unchanged.
    const std::vector<uint8_t> sent = bottomUp;
    ASSERT_TRUE(camera->SetFrame(kFirstFrameProperty, bottomUp.data(), bottomUp.size()));
    EXPECT_EQ(bottomUp, sent);

    const auto writes = io->Writes("/dev/video0");
    ASSERT_EQ(writes.size(), 1u);
    const std::vector<uint8_t>& yuyv = writes[0];
    // YUYV takes two bytes a pixel, so the 172800 bytes sent become 115200.
    ASSERT_EQ(yuyv.size(), size_t(kWidth) * kHeight * 2);
    int checked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; x += 2) {
            // Four columns are left out on either side of a stripe, because a pair near an edge
            // may mix the chroma of both colours. That leaves 36 pairs in each stripe.
            if (x % (kWidth / 4) < 4 || x % (kWidth / 4) >= kWidth / 4 - 4) continue;  // stripe edges blend
            const Bgr c = PictureAt(x, y);
            // Two pixels share four bytes: luma of the left one, Cb, luma of the right one, Cr. As
            // x is even, the offset falls on the start of a pair.
            const uint8_t* pair = &yuyv[(size_t(y) * kWidth + x) * 2];
            // One step of tolerance leaves room for rounding. ASSERT stops at the first bad pair,
            // where EXPECT could report thousands.
            ASSERT_NEAR(pair[0], Luma(c), 1) << x << "," << y;
            ASSERT_NEAR(pair[2], Luma(c), 1) << x << "," << y;
            ASSERT_NEAR(pair[1], Cb(c), 1) << x << "," << y;
            ASSERT_NEAR(pair[3], Cr(c), 1) << x << "," << y;
            ++checked;
        }
    // Guards against a skip rule that leaves nothing to compare: 36 pairs * 4 stripes * 180 rows =
    // 25920, above the limit of 19200.
    EXPECT_GT(checked, kWidth * kHeight / 3);
}

TEST(LoopbackCamera, RefusesOtherSizesAndShortFramesAndReportsFailedWrites) {
    auto io = std::make_shared<ScriptedV4l2Io>();
    ScriptedDevice device = Loopback("/dev/video0");
    io->AddDevice(device);
    auto camera = LoopbackCameraDriver(io).FindByName(kDriverName);
    ASSERT_NE(camera, nullptr);
    // The device was added without a format, so binding set it to 1280x720 and only frames of that
    // row are taken.
    const int row = platform::vcam::FormatRowOfSize(1280, 720);
    std::vector<uint8_t> frame(FrameBytes(row));
    // The length is right for the neighbouring row, so only the size mismatch can cause the
    // refusal.
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty + row - 1, frame.data(), FrameBytes(row - 1)));
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty + row, frame.data(), frame.size() - 1));
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty + row, nullptr, frame.size()));
    // Checked before the good frame goes out, so a refused frame that was written all the same
    // would show here.
    EXPECT_TRUE(io->Writes("/dev/video0").empty());
    EXPECT_TRUE(camera->SetFrame(kFirstFrameProperty + row, frame.data(), frame.size()));
    EXPECT_EQ(io->Writes("/dev/video0").size(), 1u);

    uint32_t value = 0;
    // The control value is simply kept and handed back.
    EXPECT_TRUE(camera->SetControlValue(0xC0FFEE));
    EXPECT_TRUE(camera->GetControlValue(value));
    EXPECT_EQ(value, 0xC0FFEEu);
}

TEST(LoopbackCamera, AFailedWriteIsReportedAndTheNextFrameTriesAgain) {
    auto io = std::make_shared<ScriptedV4l2Io>();
    ScriptedDevice device = Loopback("/dev/video0", 320, 180, kPixelFormatYuyv);
    // The error stays set, so both frames fail. Unlike a vanished device, this one is kept, and
    // the second frame leads to a second write of 320 * 180 * 2 = 115200 bytes.
    device.writeError = EAGAIN;
    io->AddDevice(device);
    auto camera = LoopbackCameraDriver(io).FindByName(kDriverName);
    ASSERT_NE(camera, nullptr);
    std::vector<uint8_t> frame(FrameBytes(0));
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));
    const auto calls = io->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "write /dev/video0 115200"), 2);
}

// The calls made to the device from the first one matching `from` on.
std::vector<std::string> CallsFrom(const ScriptedV4l2Io& io, const std::string& from) {
    const auto calls = io.Calls();
    // If the call was never made, the result is empty, and the comparison in the test fails.
    const auto first = std::find(calls.begin(), calls.end(), from);
    return {first, calls.end()};
}

TEST(LoopbackCamera, StreamsTheOutputFromJustBeforeTheFirstFrameUntilItIsReleased) {
    auto io = std::make_shared<ScriptedV4l2Io>();
    io->AddDevice(Loopback("/dev/video0", 320, 180, kPixelFormatYuyv));
    auto camera = LoopbackCameraDriver(io).FindByName(kDriverName);
    ASSERT_NE(camera, nullptr);
    // Binding sets the device up but does not start the stream; that waits for a frame that is
    // accepted.
    EXPECT_FALSE(io->Device("/dev/video0").streaming);
    std::vector<uint8_t> frame(FrameBytes(0));
    // A refused frame starts nothing.
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size() - 1));
    EXPECT_FALSE(io->Device("/dev/video0").streaming);
    EXPECT_TRUE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));
    EXPECT_TRUE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));
    EXPECT_TRUE(io->Device("/dev/video0").streaming);
    camera.reset();
    EXPECT_FALSE(io->Device("/dev/video0").streaming);
    // STREAMON comes once, not per frame, and STREAMOFF must come before the close, while the
    // descriptor is still valid.
    EXPECT_EQ(CallsFrom(*io, "STREAMON /dev/video0"),
              (std::vector<std::string>{"STREAMON /dev/video0", "write /dev/video0 115200", "write /dev/video0 115200",
                                        "STREAMOFF /dev/video0", "close /dev/video0"}));
}

TEST(LoopbackCamera, AReleasedCameraThatNeverSentAFrameNeitherStreamedNorStops) {
    auto io = std::make_shared<ScriptedV4l2Io>();
    io->AddDevice(Loopback("/dev/video0", 320, 180, kPixelFormatYuyv));
    // The camera is released as soon as it is found, so the log holds only the search and the
    // close.
    LoopbackCameraDriver(io).FindByName(kDriverName).reset();
    const auto calls = io->Calls();
    // The prefix covers both STREAMON and STREAMOFF.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
                  return call.rfind("STREAM", 0) == 0;
              }),
              0);
    EXPECT_EQ(calls.back(), "close /dev/video0");
}

TEST(LoopbackCamera, AVanishedDeviceIsLetGoAndLookedForAgainAfterTheBackOff) {
    platform::sys::ManualClock clock(1000000000);
    auto io = std::make_shared<ScriptedV4l2Io>();
    io->AddDevice(Loopback("/dev/video0", 320, 180, kPixelFormatYuyv));
    auto camera = LoopbackCameraDriver(io, clock).FindByName(kDriverName);
    ASSERT_NE(camera, nullptr);
    std::vector<uint8_t> frame(FrameBytes(0));
    ASSERT_TRUE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));

    // The camera still holds its descriptor and learns of the loss only when the next write fails.
    io->Vanish("/dev/video0");
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));
    EXPECT_FALSE(camera->DevicePresent());
    EXPECT_EQ(io->OpenDescriptors(), 0u);
    // Gone, it is neither asked to stop streaming nor written to again.
    EXPECT_EQ(CallsFrom(*io, "write /dev/video0 115200"),
              (std::vector<std::string>{"write /dev/video0 115200", "write /dev/video0 115200", "close /dev/video0"}));
    // Starts with all bits set, so the 0 below must have been written by the call.
    uint32_t mask = 0xFFFFFFFF;
    EXPECT_TRUE(camera->GetOpenedFormats(mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));

    // Back, at another size: found only once the back-off has passed, and only then streamed.
    io->AddDevice(Loopback("/dev/video0", 640, 480, kPixelFormatYuyv));
    // Marks the end of the log, so that what the later search does can be compared by itself.
    const size_t before = io->Calls().size();
    // One millisecond short of the back-off, a query must answer from what is known and leave the
    // device alone, so the log may not grow.
    clock.AdvanceMs(platform::vcam::kVanishedDeviceBackOffMs - 1);
    EXPECT_TRUE(camera->GetOpenedFormats(mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(io->Calls().size(), before);
    clock.AdvanceMs(1);
    EXPECT_TRUE(camera->GetOpenedFormats(mask));
    // The size is read afresh from the returned device: the mask was 0x1 for 320x180 and is now
    // 0x40 for 640x480.
    EXPECT_EQ(mask, 0x40u);
    EXPECT_TRUE(camera->DevicePresent());
    const int row = platform::vcam::FormatRowOfSize(640, 480);
    std::vector<uint8_t> larger(FrameBytes(row));
    EXPECT_TRUE(camera->SetFrame(kFirstFrameProperty + row, larger.data(), larger.size()));
    const auto calls = io->Calls();
    // The new device already has a usable format, so there is no S_FMT, and the stream starts only
    // with the frame of 640 * 480 * 2 = 614400 bytes.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + ptrdiff_t(before), calls.end()),
              (std::vector<std::string>{"open /dev/video0", "QUERYCAP /dev/video0", "G_FMT /dev/video0",
                                        "STREAMON /dev/video0", "write /dev/video0 614400"}));
    // The first frame and this one; the write that failed on the vanished device is in the call
    // log but not counted here.
    EXPECT_EQ(io->Writes("/dev/video0").size(), 2u);
}

TEST(LoopbackCamera, AFailedSearchStartsTheBackOffAgain) {
    platform::sys::ManualClock clock(1000000000);
    auto io = std::make_shared<ScriptedV4l2Io>();
    io->AddDevice(Loopback("/dev/video0", 320, 180, kPixelFormatYuyv));
    auto camera = LoopbackCameraDriver(io, clock).FindByName(kDriverName);
    std::vector<uint8_t> frame(FrameBytes(0));
    io->Vanish("/dev/video0");
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));
    uint32_t mask = 0;
    // Exactly the back-off, so the next query does search, finds nothing and must start the wait
    // anew.
    clock.AdvanceMs(platform::vcam::kVanishedDeviceBackOffMs);
    camera->GetOpenedFormats(mask);  // searches: nothing there
    io->AddDevice(Loopback("/dev/video0", 320, 180, kPixelFormatYuyv));
    // The device is back, but the wait counts from the failed search, not from the loss. Without
    // the restart it would be found here, a millisecond early.
    clock.AdvanceMs(platform::vcam::kVanishedDeviceBackOffMs - 1);
    EXPECT_TRUE(camera->GetOpenedFormats(mask));
    EXPECT_EQ(mask, 0u);
    clock.AdvanceMs(1);
    EXPECT_TRUE(camera->GetOpenedFormats(mask));
    EXPECT_EQ(mask, 0x1u);
}

}  // namespace
