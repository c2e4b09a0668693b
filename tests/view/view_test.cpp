/*
 * Checks how a view passes requests to its registered handlers, and how it starts and stops the
 * thread that runs the main window. The handlers are plain functions, so they leave what they
 * received in globals, which the fixture clears before each case. For the thread, a case supplies
 * a pair of functions, one that makes the window object and one that creates its window, then
 * calls StartUiThread and StopUiThread. The window's destruction ends the message loop.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/ui/gui_thread.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/scripted_message_box.h"
#include "view/view.h"

namespace {

using platform::ui::kNoWindow;

// The arguments of the latest call, plus the number of calls since the last reset.
struct Calls {
    uint32_t code = 0;
    void* context = nullptr;
    void* record = nullptr;
    int count = 0;
};
Calls g_actions;
Calls g_commands;

int64_t ActionHandler(uint32_t code, void* context, void* record) {
    // The old count is read before the assignment replaces the struct, so it goes on counting
    // while the other fields are overwritten.
    g_actions = {code, context, record, g_actions.count + 1};
    *static_cast<int*>(record) = 11;
    return 5;
}

// Unlike the action handler it never writes through the record, so a case may pass null here.
int64_t CommandHandler(uint32_t code, void* context, void* record) {
    g_commands = {code, context, record, g_commands.count + 1};
    return 9;
}

// A main window that ends the main loop when it gets WM_DESTROY, as the real one does.
class TestMainWindow : public ui::CWindow {
public:
    // Static because the factory makes the window and the case holds no pointer to it; atomic
    // because the window is destroyed on the GUI thread while the test thread reads the count.
    static std::atomic<int> destroyed;
    void OnDestroy(ui::WindowHandle) override {
        ++destroyed;
        platform::ui::PostQuitMessage(0);
    }
};
std::atomic<int> TestMainWindow::destroyed{0};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_actions = {};
        g_commands = {};
        // Window code finds the view through this global, as the creation function in the thread
        // case does.
        ui::g_view = &view_;
    }
    // Runs before the fixture's members are destroyed, so the global never points to a dead view.
    void TearDown() override { ui::g_view = nullptr; }
    ui::CView view_;
};

TEST_F(ViewTest, RequestsAnswerZeroUntilRegisteredAndAfterClearing) {
    int record = 3;
    EXPECT_EQ(view_.DoAction(7, &record), 0);
    EXPECT_EQ(view_.DoCommand(7, &record), 0);
    EXPECT_EQ(record, 3);  // untouched
    EXPECT_EQ(g_actions.count + g_commands.count, 0);

    int actionContext = 0, commandContext = 0;
    view_.SetActionHandler(&ActionHandler, &actionContext);
    view_.SetCommandHandler(&CommandHandler, &commandContext);
    EXPECT_EQ(view_.DoAction(12, &record), 5);
    EXPECT_EQ(g_actions.code, 12u);
    EXPECT_EQ(g_actions.context, &actionContext);  // each handler gets its own context
    EXPECT_EQ(g_actions.record, &record);
    EXPECT_EQ(record, 11);
    EXPECT_EQ(view_.DoCommand(45, nullptr), 9);
    EXPECT_EQ(g_commands.context, &commandContext);

    view_.SetActionHandler(nullptr, nullptr);
    view_.SetCommandHandler(nullptr, nullptr);
    record = 3;
    EXPECT_EQ(view_.DoAction(12, &record), 0);
    EXPECT_EQ(view_.DoCommand(45, &record), 0);
    EXPECT_EQ(record, 3);
    // Still 1: after clearing, the old handler was not called again.
    EXPECT_EQ(g_actions.count, 1);
}

TEST_F(ViewTest, CloseCommandQuitsAndOtherCommandsAreNotImplemented) {
    platform::ui::ScriptedMessageBox box;
    int actionContext = 0, record = 0;
    view_.SetActionHandler(&ActionHandler, &actionContext);
    // The close command turns into action 1 with the same record, and the handler's 5 comes back
    // as the answer.
    EXPECT_EQ(view_.OnCommand(36885, &record, nullptr), 5);
    EXPECT_EQ(g_actions.code, 1u);  // the core's quit action
    EXPECT_EQ(g_actions.record, &record);
    EXPECT_EQ(view_.OnCommand(1, nullptr, nullptr), platform::ui::IDOK);
    const auto shown = box.Boxes();
    // A single box for two commands shows that closing opened none.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "CView::OnCommand: Not implemented");
    EXPECT_EQ(shown[0].caption, "Kestrava");
    EXPECT_EQ(shown[0].type, platform::ui::MB_ICONINFORMATION);
}

TEST_F(ViewTest, UiThreadBuildsTheMainWindowAndStopsOnce) {
    // The counter is static and keeps its value from one case to the next.
    TestMainWindow::destroyed = 0;
    std::atomic<bool> foundDuringCreate{false};
    view_.SetMainWindowFactory({
        [] { return std::make_unique<TestMainWindow>(); },
        [&](ui::CWindow& window) {
            foundDuringCreate = ui::g_view->GetMainWindow() == &window;  // published before creation
            return window.Create(kNoWindow, "kvAppWindow", platform::ui::WS_POPUP, nullptr, "Kestrava", 0);
        },
    });
    ASSERT_TRUE(view_.StartUiThread());
    EXPECT_FALSE(view_.StartUiThread());  // one UI at a time
    std::atomic<bool> running{false};
    // StartUiThread may return before the main loop is running, so the loop depth is asked for
    // repeatedly, up to 100 times, on the GUI thread itself.
    for (int i = 0; i < 100 && !running; ++i) {
        platform::ui::RunOnGuiThread([&] { running = platform::ui::MessageLoopDepth() == 1; });
    }
    EXPECT_TRUE(running);
    EXPECT_TRUE(foundDuringCreate);
    EXPECT_NE(view_.GetMainWindowHandle(), kNoWindow);
    EXPECT_EQ(ui::g_dpiScale, 100);

    view_.StopUiThread();
    // Stopping destroys the window exactly once; the second stop below must leave the count alone.
    EXPECT_EQ(TestMainWindow::destroyed, 1);
    EXPECT_FALSE(platform::ui::IsGuiThreadRunning());
    view_.StopUiThread();  // nothing left to stop
    EXPECT_EQ(TestMainWindow::destroyed, 1);
}

TEST_F(ViewTest, MainWindowThatCannotBeCreatedEndsTheUiAtOnce) {
    view_.SetMainWindowFactory({[] { return std::make_unique<TestMainWindow>(); }, [](ui::CWindow&) { return false; }});
    // Starting still succeeds, because the failure happens later, when the creation function
    // returns false. StopUiThread must then return although no main window was ever created.
    ASSERT_TRUE(view_.StartUiThread());
    view_.StopUiThread();
    EXPECT_FALSE(platform::ui::IsGuiThreadRunning());
}

}  // namespace
