/*
 * Probes scripted cameras and compares the modes, errors and controls found with what each script
 * set up. Most tests fill a CameraRig and pass its io to ProbeCameras or CameraControls, so
 * requests are answered by scripts rather than hardware. Devices have to be added before the probe
 * or Open that is to find them. The last test does without the rig and plugs in its own request
 * handler, whose enumerations never finish, to check that probing ends by itself.
 */
#include "platform/camera/camera_modes.h"

#include <errno.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "camera_test_support.h"
#include "platform/camera/camera_controls.h"

using kvtest::CameraRig;
using kvtest::Mode;
using namespace platform::camera;

namespace {

// The rig mixes formats on purpose: a YUYV entry follows the first MJPEG one, and the last mode
// repeats its interval.
TEST(CameraModes, ListsFormatsTimesSizesTimesIntervalsInDeviceOrderWithDuplicates) {
    CameraRig rig;
    rig.Add("/dev/video0", "Cam",
            {Mode(kFormatYuyv, 640, 480, {{1, 30}, {1, 15}}), Mode(kFormatMjpeg, 1280, 720, {{1001, 30000}}),
             Mode(kFormatYuyv, 1280, 720, {{1, 10}}), Mode(kFormatMjpeg, 640, 480, {{1, 30}, {1, 30}})});
    const std::vector<CameraProbe> probes = ProbeCameras(*rig.io);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].name, "Cam");
    EXPECT_EQ(probes[0].path, "/dev/video0");
    EXPECT_EQ(probes[0].error, 0);
    struct Row {
        uint32_t format, width, height;
        float rate;
    };
    // Modes come out grouped by format, in the order the formats first appear, so YUYV 1280x720
    // moves ahead of both MJPEG sizes although it was added after the first of them. The interval
    // given twice stays as two rows.
    const std::vector<Row> expected = {{kFormatYuyv, 640, 480, 30.0f},    {kFormatYuyv, 640, 480, 15.0f},
                                       {kFormatYuyv, 1280, 720, 10.0f},   {kFormatMjpeg, 1280, 720, 29.97003f},
                                       {kFormatMjpeg, 640, 480, 30.0f},   {kFormatMjpeg, 640, 480, 30.0f}};
    ASSERT_EQ(probes[0].modes.size(), expected.size());
    // The size was asserted fatally above, so indexing both lists by i stays in range.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probes[0].modes[i].pixelFormat, expected[i].format);
        EXPECT_EQ(probes[0].modes[i].width, expected[i].width);
        EXPECT_EQ(probes[0].modes[i].height, expected[i].height);
        EXPECT_FLOAT_EQ(probes[0].modes[i].FrameRate(), expected[i].rate);
    }
    // An interval of 1001/30000 s is 29.97 frames a second, and the whole rate cuts the fraction
    // off instead of rounding to 30.
    EXPECT_EQ(probes[0].modes[3].WholeFrameRate(), 29u);
    // EXPECT_FLOAT_EQ above tolerates a few units in the last place; this comparison tolerates
    // none.
    EXPECT_EQ(probes[0].modes[3].FrameRate(), 30000.0f / 1001.0f);  // single precision, exactly
}

TEST(CameraModes, SkipsOtherNodesReportsFailuresAndStopsAtRefusedAccess) {
    CameraRig rig;
    platform::v4l2::ScriptedDevice output;  // a loopback output node: no capture
    output.path = "/dev/video0";
    output.card = "Out";
    rig.io->AddDevice(output);
    // A size without frame intervals is still reported, but with ENODATA as its error.
    rig.Add("/dev/video1", "Unpaced", {Mode(kFormatYuyv, 640, 480, {})});
    rig.Add("/dev/video2", "Good", {Mode(kFormatNv12, 320, 240)});
    auto locked = kvtest::ScriptedCamera::Device("/dev/video3", "Locked", nullptr);
    // Refused access ends the probe: this device is the last one reported, and "After" never shows
    // up.
    locked.openError = EACCES;
    rig.io->AddDevice(locked);
    rig.Add("/dev/video4", "After", {Mode(kFormatNv12, 320, 240)});

    const std::vector<CameraProbe> probes = ProbeCameras(*rig.io);
    // Five devices give three entries, because the output node is left out without an error and
    // the probe stops at "Locked".
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0].name, "Unpaced");
    EXPECT_EQ(probes[0].error, ENODATA);
    EXPECT_EQ(probes[1].name, "Good");
    EXPECT_EQ(probes[1].error, 0);
    EXPECT_EQ(probes[2].path, "/dev/video3");
    EXPECT_EQ(probes[2].error, EACCES);
    // Descriptors must be closed on the failing paths as well as on the good one.
    EXPECT_EQ(rig.io->OpenDescriptors(), 0u);
}

TEST(CameraControls, ListsEnabledControlsWithValuesAndRefusesOutOfRange) {
    CameraRig rig;
    // The numbers start with minimum -64 and maximum 64 and end with the current value 10, as the
    // checks on the list and on Set confirm.
    CameraControl brightness{V4L2_CID_BRIGHTNESS, "Brightness", CameraControl::Kind::kInteger, -64, 64, 1, 0, 10, {}};
    CameraControl autoWhite{V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", CameraControl::Kind::kBoolean,
                            0, 1, 1, 1, 1, {}};
    CameraControl flicker{V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", CameraControl::Kind::kMenu, 0, 2, 1,
                          1, 2, {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}};
    // The controls are handed over out of order. V4L2 numbers brightness, white balance and line
    // frequency at offsets 0, 12 and 24 from the same base, so the list must come back in that
    // order.
    auto camera = rig.Add("/dev/video0", "Cam", {Mode(kFormatYuyv, 640, 480)}, {flicker, brightness, autoWhite});
    CameraControls controls(rig.io);
    ASSERT_EQ(controls.Open("/dev/video0"), 0);
    const std::vector<CameraControl> listed = controls.List();
    ASSERT_EQ(listed.size(), 3u);  // in id order, as the driver walks them
    EXPECT_EQ(listed[0].name, "Brightness");
    EXPECT_EQ(listed[0].value, 10);
    EXPECT_EQ(listed[0].minimum, -64);
    EXPECT_EQ(listed[1].kind, CameraControl::Kind::kBoolean);
    EXPECT_EQ(listed[2].menu.size(), 3u);
    EXPECT_EQ(listed[2].menu[1].second, "50 Hz");
    EXPECT_EQ(listed[2].value, 2);

    EXPECT_TRUE(controls.Set(V4L2_CID_BRIGHTNESS, -64));
    EXPECT_FALSE(controls.Set(V4L2_CID_BRIGHTNESS, 65));
    // The refused 65 was neither stored nor clamped to 64; the device still holds the -64 set
    // before it.
    EXPECT_EQ(camera->ControlValue(V4L2_CID_BRIGHTNESS), -64);
    int32_t value = 0;
    EXPECT_TRUE(controls.Get(V4L2_CID_BRIGHTNESS, value));
    EXPECT_EQ(value, -64);

    CameraControls missing(rig.io);
    // Open hands back the errno value itself, and a controls object that failed to open lists
    // nothing rather than failing.
    EXPECT_EQ(missing.Open("/dev/video9"), ENOENT);
    EXPECT_TRUE(missing.List().empty());
}

// Menus whose limits a driver sets at the ends of the 32-bit range: the size check and the walk
// over the items neither overflow nor run away (found by the V4L2 fuzz target).
TEST(CameraControls, MenuLimitsAtTheEndsOfTheRangeNeitherOverflowNorRunAway) {
    CameraRig rig;
    // From INT32_MIN to 0 the difference is 2147483648, one more than a signed 32-bit integer
    // holds, so a size check done in int32_t would overflow.
    CameraControl wide{V4L2_CID_POWER_LINE_FREQUENCY, "Wide", CameraControl::Kind::kMenu, INT32_MIN, 0, 1, 0, 0,
                       {{0, "Zero"}}};
    // This range has three positions and only the last carries an item. Positions without an item
    // have to be skipped, and a 32-bit counter stepped past INT32_MAX would overflow instead of
    // ending the loop.
    CameraControl top{V4L2_CID_EXPOSURE_AUTO, "Top", CameraControl::Kind::kMenu, INT32_MAX - 2, INT32_MAX, 1,
                      INT32_MAX, INT32_MAX, {{INT32_MAX, "Last"}}};
    rig.Add("/dev/video0", "Cam", {Mode(kFormatYuyv, 640, 480)}, {wide, top});
    CameraControls controls(rig.io);
    ASSERT_EQ(controls.Open("/dev/video0"), 0);
    const std::vector<CameraControl> listed = controls.List();
    ASSERT_EQ(listed.size(), 2u);
    // The control itself stays in the list; only its items are dropped.
    EXPECT_TRUE(listed[0].menu.empty()) << "a range this wide is not walked";
    ASSERT_EQ(listed[1].menu.size(), 1u);
    EXPECT_EQ(listed[1].menu[0].first, INT32_MAX);
    EXPECT_EQ(listed[1].menu[0].second, "Last");
}

}  // namespace

namespace {

// A driver that answers every enumeration with one more entry, never ending a list: each format
// has sizes, each size one interval, without end.
class EndlessLists final : public platform::v4l2::ScriptedRequests {
public:
    // Answers without looking at the index in the request, so no enumeration ever gets the error
    // that normally marks its end. The intervals of the very first size are already endless, which
    // means a caller can only stop by a limit of its own.
    int Ioctl(platform::v4l2::ScriptedDevice&, unsigned long request, void* argument) override {
        // Every request is counted, including those not handled below, so the test can bound the
        // total work as well as the length of the result.
        ++calls;
        if (request == VIDIOC_QUERYCAP) {
            auto* caps = static_cast<v4l2_capability*>(argument);
            *caps = {};
            // Without the capture capability the node would be passed over like an output device
            // and no list would be walked.
            caps->capabilities = V4L2_CAP_VIDEO_CAPTURE;
            return 0;
        }
        if (request == VIDIOC_ENUM_FMT) {
            static_cast<v4l2_fmtdesc*>(argument)->pixelformat = kFormatYuyv;
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMESIZES) {
            auto* size = static_cast<v4l2_frmsizeenum*>(argument);
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete = {640, 480};
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMEINTERVALS) {
            auto* interval = static_cast<v4l2_frmivalenum*>(argument);
            interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            interval->discrete = {1, 30};
            return 0;
        }
        return kNotHandled;
    }
    int Poll(int, int) override { return 0; }
    size_t calls = 0;
};

}  // namespace

TEST(CameraModes, ListsADriverNeverEndsAreCutOff) {
    auto io = std::make_shared<platform::v4l2::ScriptedV4l2Io>();
    auto lists = std::make_shared<EndlessLists>();
    platform::v4l2::ScriptedDevice device;
    device.path = "/dev/video0";
    device.requests = lists;
    io->AddDevice(device);
    const std::vector<CameraProbe> probes = ProbeCameras(*io);
    ASSERT_EQ(probes.size(), 1u);
    // Reaching the limit is not an error: the modes gathered so far are kept and the camera still
    // counts as usable.
    EXPECT_EQ(probes[0].error, 0);
    EXPECT_EQ(probes[0].modes.size(), 4096u);
    // The number of requests is bounded separately from the number of modes, so a probe that kept
    // asking after its list was full would fail here.
    EXPECT_LE(lists->calls, 16384u + 1);
}
