/*
 * Checks how the list of capture devices is built from scripted cameras, and how a capability
 * stores its size and is copied. The fixture tests add cameras to a rig, call RefreshWebcams with
 * a cache the test owns, and then look at the returned list, at the text added to the log and at
 * the message boxes recorded. The cache decides whether a refresh walks the devices: a filled one
 * is answered without touching them, an empty one starts the walk again. A second cache in one
 * test therefore acts as a second context looking at the same cameras.
 */
#include "video/sources/webcam_list.h"

#include <errno.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/logfile.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/platform/camera/camera_test_support.h"

using kvtest::CameraRig;
using kvtest::Mode;
using namespace platform::camera;
using vcapture::CaptureDeviceMap;
using vcapture::IWebcams;

namespace {

std::string LogText() {
    // Binary mode and the raw stream buffer bring the file over unchanged, so the "\r\n" line ends
    // the tests search for are still there.
    std::stringstream text;
    text << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    return text.str();
}

// The log written since the fixture began.
struct ListFixture : ::testing::Test {
    CameraRig rig;
    platform::ui::ScriptedMessageBox boxes;
    // Members are initialised in declaration order, so anything the rig and the boxes log while
    // they are set up lies before this mark and stays out of newLog().
    size_t logStart = LogText().size();
    std::string newLog() { return LogText().substr(logStart); }
};

TEST_F(ListFixture, IdenticalCamerasGetPositionIdsAndTheirFormatsInOrder) {
    rig.Add("/dev/video0", "USB Camera", {Mode(kFormatYuyv, 640, 480), Mode(kFormatMjpeg, 1280, 720, {{1001, 30000}})});
    rig.Add("/dev/video2", "USB Camera", {Mode(kFormatYuyv, 640, 480)});
    CaptureDeviceMap cache;
    IWebcams* webcams = vcapture::RefreshWebcams(cache);
    ASSERT_NE(webcams, nullptr);
    ASSERT_EQ(webcams->size(), 2);
    // The two names are equal, so the id has to come from the position in the enumeration, written
    // as text.
    EXPECT_STREQ(webcams->at(0)->getId(), "0");
    EXPECT_STREQ(webcams->at(1)->getId(), "1");
    EXPECT_STREQ(webcams->at(0)->getName(), "USB Camera");
    EXPECT_STREQ(webcams->at(1)->getName(), "USB Camera");
    EXPECT_STREQ(webcams->at(1)->getPath(), "/dev/video2");
    vcapture::CCapabilities* caps = webcams->at(0)->getCapabilities();
    ASSERT_EQ(caps->size(), 2);
    EXPECT_EQ(caps->at(1)->getSize()->width, 1280);
    EXPECT_EQ(caps->at(1)->getSize()->height, 720);
    // An interval of 1001/30000 seconds per frame is 30000 / 1001 = 29.97003 frames per second.
    EXPECT_FLOAT_EQ(caps->at(1)->getFrameRate(), 29.97003f);
    EXPECT_NE(newLog().find("Looking for available video capture devices\r\n"), std::string::npos);
    EXPECT_NE(newLog().find("Found 2 video capture devices\r\n"), std::string::npos);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ListFixture, ASecondRefreshOfTheSameContextNeitherEnumeratesNorLogs) {
    rig.Add("/dev/video0", "Cam", {Mode(kFormatYuyv, 640, 480)});
    CaptureDeviceMap cache;
    vcapture::RefreshWebcams(cache);
    // Both marks are taken after the cache is filled. The camera added next must move neither of
    // them, and the list must stay at one entry.
    const size_t calls = rig.io->Calls().size();
    const size_t logged = LogText().size();
    rig.Add("/dev/video1", "Plugged in later", {Mode(kFormatYuyv, 640, 480)});
    EXPECT_EQ(vcapture::RefreshWebcams(cache)->size(), 1);
    EXPECT_EQ(rig.io->Calls().size(), calls);
    EXPECT_EQ(LogText().size(), logged);

    // A context whose cache is still empty finds the new camera and rebuilds the list.
    CaptureDeviceMap fresh;
    EXPECT_EQ(vcapture::RefreshWebcams(fresh)->size(), 2);
    EXPECT_NE(newLog().find("Updating list of available video capture devices\r\n"), std::string::npos);
    // Again an empty cache, but the camera count is still 2, so the log reports no change instead
    // of an update.
    CaptureDeviceMap same;
    vcapture::RefreshWebcams(same);
    EXPECT_NE(newLog().find("The number of video capture devices hasn't changed since last check.\r\n"),
              std::string::npos);
}

TEST_F(ListFixture, RefusedAccessShowsTheWarningOnceAndKeepsTheDevicesBeforeIt) {
    rig.Add("/dev/video0", "Before", {Mode(kFormatYuyv, 640, 480)});
    auto locked = kvtest::ScriptedCamera::Device("/dev/video1", "Locked", nullptr);
    // The open itself fails with EACCES. The camera added after this one would be usable, so a
    // list of one entry shows that the walk ends at the refusal instead of skipping it.
    locked.openError = EACCES;
    rig.io->AddDevice(locked);
    rig.Add("/dev/video2", "After", {Mode(kFormatYuyv, 640, 480)});
    CaptureDeviceMap cache;
    IWebcams* webcams = vcapture::RefreshWebcams(cache);
    ASSERT_EQ(webcams->size(), 1);
    EXPECT_STREQ(webcams->at(0)->getName(), "Before");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The reference below points into this local copy, so it stays valid for the checks whatever
    // Boxes() hands out.
    const auto shown = boxes.Boxes();
    const auto& box = shown[0];
    EXPECT_EQ(box.caption, "Kestrava");
    EXPECT_EQ(box.text,
              "You need to allow camera and microhpne access in system settings to use webcams and micriphones in "
              "Kestrava.");
    EXPECT_EQ(box.type, platform::ui::MB_ICONWARNING);
    EXPECT_EQ(box.owner, platform::ui::kNoWindow);
    EXPECT_NE(newLog().find("Camera access denied at system level\r\n"), std::string::npos);
    // The same cache again: the refusal must not bring up a second box.
    vcapture::RefreshWebcams(cache);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(ListFixture, ADeviceWithoutFrameRatesIsLeftOutWithItsErrorAndTheWalkGoesOn) {
    // The empty last argument gives the mode no frame intervals at all, so no rate can be worked
    // out for it.
    rig.Add("/dev/video0", "Unpaced", {Mode(kFormatYuyv, 640, 480, {})});
    rig.Add("/dev/video1", "Good", {Mode(kFormatYuyv, 640, 480)});
    CaptureDeviceMap cache;
    IWebcams* webcams = vcapture::RefreshWebcams(cache);
    ASSERT_EQ(webcams->size(), 1);
    EXPECT_STREQ(webcams->at(0)->getName(), "Good");
    EXPECT_STREQ(webcams->at(0)->getId(), "1");  // its position in the enumeration
    EXPECT_NE(newLog().find("Camera GetVideoCapsMMF error 0x80004005\r\n"), std::string::npos);
}

TEST_F(ListFixture, OnlyModesTheSourceShowsAreOfferedAndACameraWithNoneIsLeftOut) {
    const uint32_t h264 = platform::v4l2::FourCc('H', '2', '6', '4');
    const uint32_t uyvy = platform::v4l2::FourCc('U', 'Y', 'V', 'Y');
    rig.Add("/dev/video0", "Mixed",
            {Mode(uyvy, 800, 600), Mode(kFormatYuyv, 640, 480), Mode(h264, 1920, 1080), Mode(kFormatMjpeg, 1280, 720),
             Mode(kFormatNv12, 320, 240), Mode(kFormatI420, 352, 288), Mode(kFormatBgr24, 160, 120)});
    // None of this camera's modes can be shown, which ends in the same error line as a camera
    // without frame rates.
    rig.Add("/dev/video1", "UYVY only", {Mode(uyvy, 640, 480)});
    CaptureDeviceMap cache;
    IWebcams* webcams = vcapture::RefreshWebcams(cache);
    ASSERT_EQ(webcams->size(), 1);
    EXPECT_STREQ(webcams->at(0)->getName(), "Mixed");
    const vcapture::CCapabilities* caps = webcams->at(0)->getCapabilities();
    std::vector<int32_t> widths;
    for (int32_t i = 0; i < caps->size(); ++i) widths.push_back(caps->at(i)->getSize()->width);
    // UYVY (800) and H264 (1920) drop out, and the other five keep the order in which the device
    // lists them.
    EXPECT_EQ(widths, (std::vector<int32_t>{640, 1280, 320, 352, 160}));
    EXPECT_NE(newLog().find("Camera GetVideoCapsMMF error 0x80004005\r\n"), std::string::npos);
}

TEST(Capabilities, CopyReplacesTheTargetAndSizesPackWidthLow) {
    vcapture::CCapability capability;
    // The height sits in the upper 32 bits and the width in the lower ones. The cast has to come
    // before the shift, because shifting a 32-bit int by 32 is undefined.
    capability.setSize(uint64_t(720) << 32 | 1280);
    capability.setFrameRate(30.0f);
    EXPECT_EQ(capability.getSize()->width, 1280);
    EXPECT_EQ(capability.getSize()->height, 720);
    vcapture::CCapabilities from, to;
    from.add(new vcapture::CCapability(640, 480, 15.0f));
    to.add(new vcapture::CCapability(1, 1, 1.0f));
    // Two entries in the target tell the outcomes apart: appending would leave 3 and overwriting
    // by index would leave 2, while replacing leaves 1.
    to.add(new vcapture::CCapability(2, 2, 2.0f));
    to.copyFrom(from);
    ASSERT_EQ(to.size(), 1);
    EXPECT_EQ(to.at(0)->getSize()->width, 640);
    EXPECT_FLOAT_EQ(to.at(0)->getFrameRate(), 15.0f);
    vcapture::CWebCam a("A", "0", "/dev/video0"), b("B", "0", "/dev/video4");
    // Name and path differ and the id is the same, so equality does not depend on the first two.
    EXPECT_TRUE(a.isEqual(b));
}

}  // namespace
