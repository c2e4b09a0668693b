/*
 * Checks the camera settings window against a simulated camera. The test opens the dialog by
 * device path, waits until the window is visible or the close callback has run, and then works its
 * widgets through OnGui, since Qt widgets may be used only on the GUI thread. Each control is
 * found by an object name equal to the driver's name for it, and each change must reach the
 * simulated driver at once.
 */
#include "platform/ui/camera_settings_dialog.h"

#include <linux/videodev2.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/camera/camera_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/wait_for.h"

using kvtest::OnGui;
using platform::camera::CameraControl;

namespace {

class CameraSettingsTest : public kvtest::GuiTest {};

// Searches visible top-level windows only, so a dialog that was closed but not yet deleted is not
// found. Must run on the GUI thread.
QDialog* FindSettings() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "cameraSettings" && widget->isVisible()) return qobject_cast<QDialog*>(widget);
    return nullptr;
}

// Waits (bounded) until the GUI thread shows the window, or until `done`.
QDialog* WaitForSettings(const std::atomic<bool>& done) {
    // Stays null both when the callback ran first and when the wait timed out, so a caller that
    // cares has to look at `done` as well.
    QDialog* found = nullptr;
    kvtest::WaitUntil([&] {
        OnGui([&] { found = FindSettings(); });
        return found || done;
    });
    return found;
}

TEST_F(CameraSettingsTest, ShowsTheDriversControlsAndSendsEachChange) {
    kvtest::CameraRig rig;
    // Covers one control of each kind. For brightness, -64 and 10 are what the spin box must show
    // as its minimum and value.
    auto camera = rig.Add(
        "/dev/video0", "Cam", {kvtest::Mode(platform::camera::kFormatYuyv, 64, 48)},
        {{V4L2_CID_BRIGHTNESS, "Brightness", CameraControl::Kind::kInteger, -64, 64, 1, 0, 10, {}},
         {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", CameraControl::Kind::kBoolean, 0, 1, 1, 1, 1, {}},
         {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", CameraControl::Kind::kMenu, 0, 2, 1, 1, 1,
          {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}}});
    std::atomic<bool> closed{false};
    ASSERT_TRUE(platform::ui::GetCameraSettingsDialog().Open("/dev/video0", "USB Camera", [&] { closed = true; }));
    QDialog* dialog = WaitForSettings(closed);
    ASSERT_NE(dialog, nullptr);
    OnGui([&] {
        EXPECT_EQ(dialog->windowTitle(), "USB Camera");
        EXPECT_EQ(dialog->pos(), QPoint(30, 30));
        auto* spin = dialog->findChild<QWidget*>("Brightness")->findChild<QSpinBox*>();
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), 10);
        EXPECT_EQ(spin->minimum(), -64);
        spin->setValue(-20);
        auto* check = dialog->findChild<QCheckBox*>("White Balance, Automatic");
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->isChecked());
        check->setChecked(false);
        auto* combo = dialog->findChild<QComboBox*>("Power Line Frequency");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentText(), "50 Hz");
        // Index 2 is the "60 Hz" entry, whose driver value is also 2.
        combo->setCurrentIndex(2);
    });
    EXPECT_EQ(camera->ControlValue(V4L2_CID_BRIGHTNESS), -20);
    EXPECT_EQ(camera->ControlValue(V4L2_CID_AUTO_WHITE_BALANCE), 0);
    EXPECT_EQ(camera->ControlValue(V4L2_CID_POWER_LINE_FREQUENCY), 2);
    // Changing controls must not count as closing; the callback is due only after the close below.
    EXPECT_FALSE(closed);
    OnGui([&] { dialog->close(); });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return closed.load(); }));
}

TEST_F(CameraSettingsTest, ADeviceWithoutControlsShowsNothingAndReportsClosed) {
    kvtest::CameraRig rig;
    rig.Add("/dev/video0", "Cam", {kvtest::Mode(platform::camera::kFormatYuyv, 64, 48)});
    // The first path is a camera without controls, the second was never added. Open returns true
    // for both, and the callback is the sign that no window will come.
    for (const char* path : {"/dev/video0", "/dev/video7"}) {
        std::atomic<bool> closed{false};
        ASSERT_TRUE(platform::ui::GetCameraSettingsDialog().Open(path, "Cam", [&] { closed = true; }));
        EXPECT_EQ(WaitForSettings(closed), nullptr) << path;
        EXPECT_TRUE(closed) << path;
    }
}

}  // namespace
