// A quit signal while the window picker of the layer bar waits for the user: the flow ends
// without adding, the main window is enabled again, and pickers and choosers opened afterwards
// end at once without adding. A program of its own: the quit cannot be taken back.
#include <gtest/gtest.h>

#include "base/protocol/codes.h"
#include "platform/ui/message_box.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/capture_targets.h"
#include "view/mainwindow/layer_bar.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

class AddScreenFlowsQuitTest : public kvtest::RunningUi {
protected:
    void TearDown() override {
        RunningUi::TearDown();
        ui::SetMonitorReader(nullptr);
        ui::SetWindowReader(nullptr);
    }
    // Runs the layer bar's entry on the GUI thread; true once it has returned.
    bool RunEntry(int command) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        pui::PostToGuiThread([this, command, done] {
            ui::SendCommand(Main().LayerBar().Handle(), static_cast<uint32_t>(command), 0, pui::kNoWindow);
            *done = true;
        });
        for (int i = 0; i < 500 && !*done; ++i) kvtest::FlushGuiQueue();
        return *done;
    }
};

TEST_F(AddScreenFlowsQuitTest, QuitWhileThePickerWaitsAddsNothingThenOrAfter) {
    platform::x11::WindowFacts editor;
    editor.id = 0x400001, editor.title = "Editor", editor.mapped = true;
    ui::SetWindowReader([editor] { return std::vector<platform::x11::WindowFacts>{editor}; });
    ui::SetMonitorReader([] {
        return std::vector<platform::x11::MonitorInfo>{{11, "HDMI-1", {0, 0, 1280, 1024}, false},
                                                       {22, "DP-1", {1280, 0, 1920, 1080}, true}};
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    pui::PostToGuiThread([this, done] {
        ui::SendCommand(Main().LayerBar().Handle(), ui::kCmdAddWindow, 0, pui::kNoWindow);
        *done = true;
    });
    kvtest::FlushGuiQueue();
    bool waiting = false;
    for (int i = 0; i < 300 && !waiting; ++i) OnGui([&] { waiting = ui::CDialog::InnermostModal() != nullptr; });
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(MainEnabled());

    pui::CancelAllQuestions();
    for (int i = 0; i < 500 && !*done; ++i) kvtest::FlushGuiQueue();
    ASSERT_TRUE(*done);
    EXPECT_TRUE(MainEnabled());

    // Nobody is there to answer now: the screen picker and the Qt image chooser end at once.
    pui::SetChoosers(nullptr);
    EXPECT_TRUE(RunEntry(ui::kCmdAddScreen));
    EXPECT_TRUE(RunEntry(ui::kCmdAddImage));
    for (uint32_t code : core_.Codes())
        EXPECT_TRUE(code != ACTION_ADD_WINDOW && code != ACTION_ADD_MONITOR && code != ACTION_ADD_IMAGES) << code;
}

}  // namespace
