#pragma once
// A view running its UI with the application's main window (title bar and top bar included),
// offscreen, with FakeCore as the core and scripted boxes and choosers, plus a way to run a
// modal dialog from the test thread and act while its nested loop runs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_choosers.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/app_window_factory.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/ui_input.h"
#include "view/dialog.h"
#include "view/mainwindow/app_wnd.h"

namespace kvtest {

class RunningUi : public ::testing::Test {
protected:
    // The main window is built at the scale in use when SetUp runs (a DpiOverride made before
    // it), as the program builds it at the screen's: the start reads the screen's scale first.
    void SetUp() override {
        ui::g_view = &view_;
        view_.SetMainWindowFactory(kvtest::AppWindowAtScale(ui::g_dpiScale));
        ASSERT_TRUE(view_.StartUiThread());
        bool shown = false;
        for (int i = 0; i < 300 && !shown; ++i)
            platform::ui::RunOnGuiThread([&] { shown = platform::ui::IsWindowVisible(view_.GetMainWindowHandle()); });
        ASSERT_TRUE(shown);
        // The start is over once what the window posted to its parts ran (the scene bar's first
        // rebuild, which asks the core for the layer lists): tests count the core's calls after.
        FlushGuiQueue();
    }
    void TearDown() override {
        view_.StopUiThread();
        ui::g_view = nullptr;
    }
    ui::CAppWnd& Main() { return static_cast<ui::CAppWnd&>(*view_.GetMainWindow()); }
    platform::ui::WindowHandle MainHandle() { return view_.GetMainWindowHandle(); }
    bool MainEnabled() {
        bool enabled = false;
        OnGui([&] { enabled = platform::ui::IsWindowEnabled(MainHandle()); });
        return enabled;
    }

    // A modal run started on the GUI thread; Wait gives its result.
    struct ModalRun {
        std::shared_ptr<std::atomic<int>> result = std::make_shared<std::atomic<int>>(-1);
        int Wait() const {
            for (int i = 0; i < 500 && *result == -1; ++i) FlushGuiQueue();
            return *result;
        }
    };
    // Starts dialog.DoModal on the GUI thread; what the test does with OnGui afterwards runs
    // inside its nested loop.
    static ModalRun StartModal(ui::CDialog& dialog) {
        ModalRun run;
        platform::ui::PostToGuiThread([&dialog, result = run.result] { *result = dialog.DoModal(); });
        FlushGuiQueue();
        return run;
    }

    platform::ui::ScriptedMessageBox boxes_;
    platform::ui::ScriptedChoosers choosers_;
    ui::CView view_;
    FakeCore core_{view_};
};

// A dialog that counts its OnClosed calls. Build and destroy it on the GUI thread.
class CountingDialog : public ui::CDialog {
public:
    int closed = 0;
    void OnClosed() override { ++closed; }
};

}  // namespace kvtest
