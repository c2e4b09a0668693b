// Tab in an edit through the view's own main loop and inside a modal loop. The view stops the
// GUI thread when its UI ends, so this test has a program of its own.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/ui/message_loop.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/ui_input.h"
#include "view/edit.h"
#include "view/view.h"

namespace {
using kvtest::OnGui;
namespace pui = platform::ui;
}  // namespace

namespace {

// The main window of the Tab test: it holds an edit, records its commands and ends the main
// loop on WM_DESTROY.
class TabEdit : public ui::CEdit {
public:
    TabEdit() : ui::CEdit(0) {}
    void OnKeyDown(ui::WindowHandle window, uint32_t key, bool down, int repeat, uint32_t flags) override {
        if (key == pui::VK_TAB) ++tabKeys;
        ui::CEdit::OnKeyDown(window, key, down, repeat, flags);
    }
    void OnChar(ui::WindowHandle window, uint32_t character, int repeat) override {
        if (character == '\t') ++tabChars;
        ui::CEdit::OnChar(window, character, repeat);
    }
    int tabKeys = 0;
    int tabChars = 0;
};

class TabMainWindow : public ui::CWindow {
public:
    void OnCommand(ui::WindowHandle, int id, ui::WindowHandle, int notifyCode) override {
        if (notifyCode != static_cast<int>(ui::kEditFocusGained)) commands.push_back(id);  // the edit's own
    }
    void OnDestroy(ui::WindowHandle) override { pui::PostQuitMessage(0); }
    std::vector<int> commands;
    TabEdit edit;
};

TEST(EditTabTest, TabIsSwallowedByTheMainLoopAndReachesTheEditInAModalLoop) {
    ui::CView view;
    ui::g_view = &view;
    TabMainWindow* main = nullptr;
    view.SetMainWindowFactory({
        [&] {
            auto window = std::make_unique<TabMainWindow>();
            main = window.get();
            return window;
        },
        [](ui::CWindow& window) {
            auto& tabMain = static_cast<TabMainWindow&>(window);
            const ui::Bounds bounds{0, 0, 300, 100};
            return tabMain.Create(pui::kNoWindow, "kvAppWindow", pui::WS_POPUP | pui::WS_VISIBLE, &bounds, "Kestrava", 0) &&
                   tabMain.edit.Create(tabMain.Handle(), {10, 10, 200, 30});
        },
    });
    ASSERT_TRUE(view.StartUiThread());
    bool running = false;
    for (int i = 0; i < 200 && !running; ++i) pui::RunOnGuiThread([&] { running = pui::MessageLoopDepth() == 1; });
    ASSERT_TRUE(running);

    int modalCode = -1;
    OnGui([&] {
        kvtest::FocusWindow(main->edit.Handle());
        kvtest::KeyClick(Qt::Key_Tab, "\t");  // in the main loop: command 1007, no edit sees it
        EXPECT_EQ(main->edit.tabKeys + main->edit.tabChars, 0);
        EXPECT_EQ(main->commands, std::vector<int>{1007});
        pui::PostToGuiThread([&] {
            kvtest::KeyClick(Qt::Key_Tab, "\t");  // in the modal loop: the focused edit has it
            pui::PostQuitMessage(2);
        });
        modalCode = pui::RunMessageLoop();
        EXPECT_EQ(pui::GetFocus(), main->edit.Handle());
    });
    EXPECT_EQ(modalCode, 2);
    EXPECT_EQ(main->edit.tabKeys, 1);
    EXPECT_EQ(main->edit.tabChars, 1);
    EXPECT_EQ(main->commands, std::vector<int>{1007});
    view.StopUiThread();
    ui::g_view = nullptr;
}

}  // namespace
