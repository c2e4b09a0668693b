#pragma once
// Dialogs shown modally over the main window on the X server of the test run, at a chosen scale,
// their pictures grabbed once drawn and kept with the test output for review.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/gui_thread.h"
#include "platform/ui/screen.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/app_window_factory.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/wait_for.h"
#include "view/dialog.h"
#include "view/mainwindow/app_wnd.h"

namespace kvtest {

// The view's UI with the main window built at the scale and FakeCore as the core.
class DialogsOnScreen {
public:
    explicit DialogsOnScreen(int scale) : saved_(ui::g_dpiScale) {
        ui::g_view = &view_;
        view_.SetMainWindowFactory(kvtest::AppWindowAtScale(scale));
        EXPECT_TRUE(view_.StartUiThread());
    }
    ~DialogsOnScreen() {
        view_.StopUiThread();
        ui::g_view = nullptr;
        ui::g_dpiScale = saved_;
    }

    FakeCore& Core() { return core_; }

    // What a dialog showed: its picture and where it stood on the screen.
    struct Shot {
        QImage picture;
        platform::ui::Rect area;
        platform::ui::Rect cancel;  // the "Cancel" button in the picture
    };

    // Runs the dialog modally, keeps its picture once its "Cancel" button is drawn, cancels it.
    template <class D>
    QImage Picture(const std::string& name) {
        return Show([] { return std::make_unique<D>(); }, name).picture;
    }

    template <class Make>
    Shot Show(Make make, const std::string& name) {
        Running running = Open(make, name);
        const int result = End(running, [&] {
            platform::ui::RunOnGuiThread([&] { running.dialog->EndDialog(ui::kDialogCancel); });
        });
        EXPECT_EQ(result, ui::kDialogCancel) << name;
        return running.shot;
    }

    // A dialog running modally, shown and drawn.
    struct Running {
        std::unique_ptr<ui::CDialog> dialog;
        std::shared_ptr<std::atomic<int>> result;  // -1 while it runs
        Shot shot;
    };

    // Runs the dialog modally and keeps its picture once its "Cancel" button is drawn.
    template <class Make>
    Running Open(Make make, const std::string& name) {
        Running running;
        std::unique_ptr<ui::CDialog>& dialog = running.dialog;
        platform::ui::RunOnGuiThread([&] { dialog = make(); });
        running.result = std::make_shared<std::atomic<int>>(-1);
        platform::ui::PostToGuiThread([d = dialog.get(), result = running.result] { *result = d->DoModal(); });
        std::optional<platform::ui::Rect> area;
        for (int i = 0; i < 300 && !area; ++i)
            platform::ui::RunOnGuiThread([&] {
                if (platform::ui::IsWindowVisible(dialog->Handle()))
                    area = platform::ui::GetWindowBounds(dialog->Handle());
            });
        if (!area) return running;
        Shot& shot = running.shot;
        shot.area = *area;
        platform::ui::Rect& cancel = shot.cancel;
        platform::ui::RunOnGuiThread([&] {
            platform::ui::RaiseWindow(dialog->Handle());
            cancel = platform::ui::GetWindowBounds(dialog->FindControl(2)->Handle()).value_or(platform::ui::Rect{});
        });
        shot.picture = GrabScreenWhen(*area, [&](const QImage& p) {
            return PixelRgb(p, cancel.x + 2, cancel.y + cancel.height / 2) !=
                   PixelRgb(p, cancel.x - 4, cancel.y + cancel.height / 2);
        });
        KeepPng(shot.picture, name);
        return running;
    }

    // Ends the dialog with `end` (run here, on the test's thread), waits for its loop to end and
    // destroys it; the dialog's result, or -1 when its loop did not end.
    template <class Act>
    int End(Running& running, Act end) {
        if (!running.dialog) return -1;
        end();
        // Input through the X server takes its time to arrive.
        WaitUntil([&] {
            platform::ui::RunOnGuiThread([] {});
            return *running.result != -1;
        }, std::chrono::seconds(5), std::chrono::milliseconds(20));
        const int result = *running.result;
        // A dialog that did not end is ended here, so the test goes on.
        if (result == -1) platform::ui::RunOnGuiThread([&] { running.dialog->EndDialog(ui::kDialogCancel); });
        for (int i = 0; i < 300 && *running.result == -1; ++i) platform::ui::RunOnGuiThread([] {});
        platform::ui::RunOnGuiThread([&] { running.dialog.reset(); });
        return result;
    }

private:
    int saved_;
    platform::ui::ScriptedMessageBox boxes_;
    ui::CView view_;
    FakeCore core_{view_};
};

// The height of a dialog's title as drawn: from int(24 s) right of the frame, in the title's
// band (its top at 0.3 x int(80 s)).
inline int TitleTextHeight(const QImage& picture, int scale) {
    const platform::ui::Rect title{24 * scale / 100, 12 * scale / 100, 200 * scale / 100, 40 * scale / 100};
    return InkRows(picture, title, PixelRgb(picture, 10 * scale / 100, 60 * scale / 100)).Length();
}

}  // namespace kvtest
