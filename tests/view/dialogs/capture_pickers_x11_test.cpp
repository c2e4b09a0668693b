// The screen and window pickers over the main window on a private X server of their own, with
// two RandR monitors (one primary), a window manager and a test window: what they list read from
// the server itself. The screen picker's picture is kept with the test output.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>

#include "base/protocol/codes.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "platform/x11/connection.h"
#include "platform/x11/windows.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "view/dialogs/dlg_add_screen.h"
#include "view/dialogs/dlg_add_window.h"
#include "view/mainwindow/app_wnd.h"
// Last: Xlib's macros (None, Bool) would break the headers above.
#include "tests/tools/private_x_server.h"

namespace {

namespace pui = platform::ui;
namespace x11 = platform::x11;

class PickersOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Ok());
        ASSERT_EQ(server_.Run("xrandr --setmonitor '*KVMAIN' 1280/339x720/191+0+0 screen"), 0);
        ASSERT_EQ(server_.Run("xrandr --setmonitor KVRIGHT 640/169x480/127+1280+0 none"), 0);
        ASSERT_TRUE(server_.StartWindowManager());
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        ui::g_view = &view_;
        view_.SetMainWindowFactory({[] { return std::make_unique<ui::CAppWnd>(); },
                                    [](ui::CWindow& window) { return static_cast<ui::CAppWnd&>(window).Create(); }});
        core_.OnCommand<std::vector<SourceDesc>>(kestrava::CMD_LIST_SCENE_SOURCES, [](auto&) { return 1; });
        ASSERT_TRUE(view_.StartUiThread());
    }
    void TearDown() override {
        view_.StopUiThread();
        ui::g_view = nullptr;
    }

    // Runs the picker modally until it shows, keeps its picture (with its list opened) when a
    // name is given, cancels it and gives what it offered.
    template <class D>
    ui::CaptureEntries Offered(const std::string& pictureName) {
        std::unique_ptr<D> dialog;
        pui::RunOnGuiThread([&] { dialog = std::make_unique<D>(); });
        auto result = std::make_shared<std::atomic<int>>(-1);
        pui::PostToGuiThread([&dialog, result] { *result = dialog->DoModal(); });
        std::optional<pui::Rect> area;
        for (int i = 0; i < 300 && !area; ++i)
            pui::RunOnGuiThread([&] {
                if (pui::IsWindowVisible(dialog->Handle())) area = pui::GetWindowBounds(dialog->Handle());
            });
        EXPECT_TRUE(area) << "the picker never showed";
        ui::CaptureEntries offered;
        pui::RunOnGuiThread([&] { offered = dialog->Entries(); });
        if (area && !pictureName.empty()) {
            pui::Rect cancel{};
            pui::RunOnGuiThread([&] {
                pui::RaiseWindow(dialog->Handle());
                cancel = pui::GetWindowBounds(dialog->FindControl(2)->Handle()).value_or(pui::Rect{});
            });
            const auto drawn = [&](const QImage& p) {
                return kvtest::PixelRgb(p, cancel.x + 2, cancel.y + cancel.height / 2) !=
                       kvtest::PixelRgb(p, cancel.x - 4, cancel.y + cancel.height / 2);
            };
            // As it opens (the cue in the list), then with the list opened.
            kvtest::KeepPng(kvtest::GrabScreenWhen(*area, drawn), pictureName + "_closed");
            pui::RunOnGuiThread([&] {
                pui::SendMessage(dialog->FindControl(ui::kPickerList)->Handle(), pui::CB_SHOWDROPDOWN, 1, 0);
            });
            const QImage picture = kvtest::GrabScreenWhen(*area, drawn);
            kvtest::KeepPng(picture, pictureName);
            EXPECT_EQ(picture.width(), 640);
            pui::RunOnGuiThread([&] {
                pui::SendMessage(dialog->FindControl(ui::kPickerList)->Handle(), pui::CB_SHOWDROPDOWN, 0, 0);
            });
        }
        pui::RunOnGuiThread([&] { dialog->EndDialog(ui::kDialogCancel); });
        for (int i = 0; i < 300 && *result == -1; ++i) pui::RunOnGuiThread([] {});
        EXPECT_EQ(*result, ui::kDialogCancel);
        pui::RunOnGuiThread([&] { dialog.reset(); });
        return offered;
    }

    kvtest::PrivateXServer server_{1920, 720};
    pui::ScriptedMessageBox boxes_;
    ui::CView view_;
    kvtest::FakeCore core_{view_};
};

TEST_F(PickersOnScreen, ListBothMonitorsOnePrimaryAndTheTestWindowButNoneOfOurs) {
    kvtest::ColourWindow testWindow(1400, 100, 300, 200, 0x3366CC, "Picker test window");
    x11::Connection x;
    ASSERT_TRUE(x.Valid());
    // Managed once the window manager lists it; our own main window is listed by then too.
    std::set<uint64_t> ours;
    bool managed = false;
    for (int i = 0; i < 200 && (!managed || ours.empty()); ++i) {
        managed = false;
        ours.clear();
        for (const x11::WindowFacts& window : x11::ListTopLevelWindows(x)) {
            managed |= window.id == testWindow.window();
            if (window.own) ours.insert(window.id);
        }
        if (!managed || ours.empty()) usleep(50000);
    }
    ASSERT_TRUE(managed);
    ASSERT_FALSE(ours.empty()) << "the main window carries no process id";

    const ui::CaptureEntries monitors = Offered<ui::CDlgAddScreen>("screen_picker");
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors.at(XInternAtom(testWindow.display(), "KVMAIN", True)), "KVMAIN 1280x720 (primary)");
    EXPECT_EQ(monitors.at(XInternAtom(testWindow.display(), "KVRIGHT", True)), "KVRIGHT 640x480");

    const ui::CaptureEntries windows = Offered<ui::CDlgAddWindow>("");
    ASSERT_EQ(windows.count(testWindow.window()), 1u);
    EXPECT_EQ(windows.at(testWindow.window()), "Picker test window");
    for (const auto& [id, title] : windows) EXPECT_EQ(ours.count(id), 0u) << title;
}

}  // namespace
