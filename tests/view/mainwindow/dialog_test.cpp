// The dialog base over the running main window: modal results from every way out, the main
// window disabled exactly while a modal dialog runs, three nested dialogs, embedded dialogs,
// sizes and centring at 100 % and 150 %, and creation failures.
#include <gtest/gtest.h>

#include "platform/ui/message_loop.h"
#include "tests/tools/dpi_override.h"
#include "tests/view/mainwindow/running_ui.h"

namespace {

namespace pui = platform::ui;
using kvtest::CountingDialog;
using kvtest::OnGui;

// Owns the dialogs of a test. Windows belong to the GUI thread, so dialogs are made, used and
// destroyed there, while the test thread starts them and waits for their results.
class DialogTest : public kvtest::RunningUi {
protected:
    // Builds the dialog on the GUI thread; the fixture destroys it there.
    CountingDialog& NewDialog(int flags = 0) {
        OnGui([&] {
            dialogs_.push_back(std::make_unique<CountingDialog>());
            dialogs_.back()->SetFlags(flags);
        });
        // The reference stays good when more dialogs are added: the vector moves its pointers, not
        // the dialogs.
        return *dialogs_.back();
    }
    void TearDown() override {
        // Has to come before the base's TearDown, while there is still a GUI thread to destroy the
        // dialogs on.
        OnGui([&] { dialogs_.clear(); });
        RunningUi::TearDown();
    }
    std::vector<std::unique_ptr<CountingDialog>> dialogs_;
};

TEST_F(DialogTest, EveryWayOutOfAModalDialogGivesItsResultAndEnablesTheMainWindow) {
    struct Case {
        const char* what;
        std::function<void(CountingDialog&)> act;
        int result;
    };
    // OK gives 1 and Cancel 2, whether by key, by either of two ids or by the close button. The
    // system close is different: its result is the command code itself, SC_CLOSE, which is 0xF060.
    const Case cases[] = {
        {"Enter", [](CountingDialog& d) { pui::SendMessage(d.Handle(), pui::WM_KEYDOWN, pui::VK_RETURN, 0); }, 1},
        {"Esc", [](CountingDialog& d) { pui::SendMessage(d.Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 0); }, 2},
        {"OK id 1", [](CountingDialog& d) { ui::SendCommand(d.Handle(), 1, 0, pui::kNoWindow); }, 1},
        {"OK id 36959", [](CountingDialog& d) { ui::SendCommand(d.Handle(), 36959, 0, pui::kNoWindow); }, 1},
        {"Cancel id 2", [](CountingDialog& d) { ui::SendCommand(d.Handle(), 2, 0, pui::kNoWindow); }, 2},
        {"Cancel id 36960", [](CountingDialog& d) { ui::SendCommand(d.Handle(), 36960, 0, pui::kNoWindow); }, 2},
        {"close button", [](CountingDialog& d) { kvtest::MouseClick(d.CloseButton().Handle(), {4, 4}); }, 2},
        {"system close",
         [](CountingDialog& d) { pui::PostMessage(d.Handle(), pui::WM_SYSCOMMAND, pui::SC_CLOSE, 0); }, 0xF060},
    };
    for (const Case& c : cases) {
        CountingDialog& dialog = NewDialog();
        // Returns while the dialog's loop is running, so the next block is executed inside that
        // loop, with the dialog open.
        const auto run = StartModal(dialog);
        bool disabled = false;
        bool curtain = false;
        OnGui([&] {
            // Noted before act, since act may end the dialog and enable the main window again. The
            // values are checked after the wait.
            disabled = !pui::IsWindowEnabled(MainHandle());
            curtain = Main().IsCurtainShown();
            EXPECT_TRUE(pui::IsWindowVisible(dialog.Handle())) << c.what;
            EXPECT_TRUE(pui::IsWindowEnabled(dialog.Handle())) << c.what;
            c.act(dialog);
        });
        EXPECT_EQ(run.Wait(), c.result) << c.what;
        EXPECT_TRUE(disabled) << c.what;
        EXPECT_TRUE(curtain) << c.what;
        EXPECT_TRUE(MainEnabled()) << c.what;
        // The dialog was told of its end once, whichever way it went.
        OnGui([&] { EXPECT_EQ(dialog.closed, 1) << c.what; });
    }
}

TEST_F(DialogTest, ThreeNestedDialogsEachEndOnlyTheirOwnLoop) {
    CountingDialog& outer = NewDialog();
    CountingDialog& middle = NewDialog();
    CountingDialog& inner = NewDialog();
    const auto outerRun = StartModal(outer);
    const auto middleRun = StartModal(middle);
    // Ending the outer dialog while the middle one runs waits for the middle one.
    OnGui([&] { outer.EndDialog(7); });
    const auto innerRun = StartModal(inner);
    OnGui([&] { EXPECT_EQ(pui::MessageLoopDepth(), 4); });  // the main loop and three dialogs

    OnGui([&] { pui::SendMessage(inner.Handle(), pui::WM_KEYDOWN, pui::VK_RETURN, 0); });
    EXPECT_EQ(innerRun.Wait(), 1);
    EXPECT_FALSE(MainEnabled()) << "two dialogs still run";
    // -1 is the value before a result is written, so the middle dialog has not ended along with
    // the inner one.
    EXPECT_EQ(*middleRun.result, -1);

    // Esc ends the middle loop with 2. Control then falls back into the outer loop, which finds
    // its end already asked for and returns the 7 given earlier.
    OnGui([&] { pui::SendMessage(middle.Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 0); });
    EXPECT_EQ(middleRun.Wait(), 2);
    EXPECT_EQ(outerRun.Wait(), 7) << "the outer dialog's own end, once the middle one had ended";
    EXPECT_TRUE(MainEnabled());
    OnGui([&] {
        EXPECT_EQ(pui::MessageLoopDepth(), 1);
        EXPECT_EQ(outer.closed + middle.closed + inner.closed, 3);
    });
}

TEST_F(DialogTest, DefaultSizeIsCentredOnTheMainWindowAt100And150Percent) {
    for (const int scale : kvtest::kTestedDpiScales) {
        kvtest::DpiOverride dpi(scale);
        CountingDialog& dialog = NewDialog();
        OnGui([&] {
            // A failed ASSERT leaves only this lambda, not the test; it keeps the lines below from
            // reading the bounds of a window that was not made.
            ASSERT_TRUE(dialog.CreateDialogWindow());
            const auto main = pui::GetWindowBounds(MainHandle()).value();
            // 640 x 392 at 100 % and 960 x 588 at 150 %.
            const int width = 640 * scale / 100;
            const int height = 392 * scale / 100;
            // A dialog as wide as the main window or wider starts at the main window's left edge
            // instead of sticking out on the left.
            const int left = width < main.width ? main.x + (main.width - width) / 2 : main.x;
            EXPECT_EQ(pui::GetWindowBounds(dialog.Handle()),
                      (pui::Rect{left, main.y + (main.height - height) / 2, width, height}))
                << scale;
            // The close button keeps 16 scaled pixels from the top-right corner.
            const auto close = pui::GetWindowBounds(dialog.CloseButton().Handle()).value();
            // The button's bounds are relative to the dialog, so no screen position enters. At 150
            // % its right edge is at 960 - 24 = 936, and its top and width are 24.
            EXPECT_EQ(close.x + close.width, width - 16 * scale / 100) << scale;
            EXPECT_EQ(close.y, 16 * scale / 100) << scale;
            EXPECT_EQ(close.width, 16 * scale / 100) << scale;
        });
    }
}

TEST_F(DialogTest, EmbeddedDialogIsMadeOnceAndOnlyHidesOnEnterEscAndClose) {
    CountingDialog& dialog = NewDialog(ui::kDialogEmbedded);
    pui::WindowHandle first = pui::kNoWindow;
    OnGui([&] {
        // For an embedded dialog Run only makes and shows a child of the main window and returns;
        // there is no loop of its own to wait for.
        dialog.Run();
        first = dialog.Handle();
        ASSERT_NE(first, pui::kNoWindow);
        EXPECT_EQ(pui::GetParent(first), MainHandle());
        EXPECT_TRUE(pui::IsWindowVisible(first));
    });
    const std::function<void()> ways[] = {
        [&] { pui::SendMessage(dialog.Handle(), pui::WM_KEYDOWN, pui::VK_RETURN, 0); },
        [&] { pui::SendMessage(dialog.Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 0); },
        [&] {
            // Taken first, so that Close has a capture to give up.
            pui::SetCapture(dialog.Handle());
            dialog.Close();
            EXPECT_EQ(pui::GetCapture(), pui::kNoWindow) << "Close gives up the capture";
        },
    };
    for (const auto& way : ways) {
        OnGui([&] {
            way();
            EXPECT_FALSE(pui::IsWindowVisible(first));
            // Shows the dialog for the next way as well, so each way starts from a visible window.
            dialog.Run();
            EXPECT_EQ(dialog.Handle(), first) << "shown again, never made again";
            EXPECT_TRUE(pui::IsWindowVisible(first));
        });
        // An end or quit that was posted would act only when the queue is handled, so the checks
        // for the main loop come after the flush, in a second visit.
        kvtest::FlushGuiQueue();
        OnGui([&] {
            EXPECT_EQ(pui::MessageLoopDepth(), 1) << "the main loop goes on";
            EXPECT_TRUE(pui::IsWindowEnabled(MainHandle()));
        });
    }
}

TEST_F(DialogTest, PressInAnEmbeddedDialogReachesTheControlUnderTheCursor) {
    CountingDialog& dialog = NewDialog(ui::kDialogEmbedded);
    kvtest::RecordingTarget seen;
    OnGui([&] {
        dialog.SetTemplates({{ui::kControlButton, "Go", 3001, {100, 100, 120, 32}}});
        dialog.CreateControls();
        dialog.Run();
        ui::CControl* button = dialog.FindControl(3001);
        ASSERT_NE(button, nullptr);
        // The recorder stands in for the button as receiver of its messages, so a press that
        // reaches the button is counted and does not run the button's own code.
        pui::SetWindowTarget(button->Handle(), &seen);
        // The dialog holds the capture, as the channel list does while it shows.
        pui::SetCapture(dialog.Handle());
        const auto at = pui::GetWindowBounds(button->Handle()).value();
        // Sent to the dialog and not to the button, at a point 5 pixels inside the button's corner
        // in the dialog's coordinates.
        kvtest::MousePress(dialog.Handle(), {at.x + 5, at.y + 5});
        EXPECT_EQ(seen.Only(pui::WM_LBUTTONDOWN).size(), 1u);
        // A press outside the dialog gives the capture up.
        kvtest::MousePress(dialog.Handle(), {-50, -50});
        EXPECT_EQ(pui::GetCapture(), pui::kNoWindow);
        // The recorder is local to this test while the dialog lives until TearDown, so the button
        // has to be its own target again before the recorder goes.
        pui::SetWindowTarget(button->Handle(), button);
    });
}

TEST_F(DialogTest, DialogWithoutItsWindowEndsWithZeroAfterOnClosed) {
    // No main window to place the dialog on: the view of a core without UI.
    CountingDialog& dialog = NewDialog();
    int result = -1;
    OnGui([&] {
        ui::CView other;
        // Swapped and put back within one visit to the GUI thread, so other work on that thread
        // does not meet the empty view.
        ui::g_view = &other;
        result = dialog.DoModal();
        ui::g_view = &view_;
        // The end is reported even though no window was ever made, so clean-up tied to it runs in
        // this case too.
        EXPECT_EQ(dialog.closed, 1);
        EXPECT_EQ(dialog.Handle(), pui::kNoWindow);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(MainEnabled());

    // A dialog of its own thread is refused: nothing is made.
    CountingDialog& threaded = NewDialog();
    OnGui([&] {
        threaded.Run();
        EXPECT_EQ(threaded.Handle(), pui::kNoWindow);
        // Unlike the failed modal dialog above, a refused one was never started, so no end is
        // reported.
        EXPECT_EQ(threaded.closed, 0);
    });
}

TEST_F(DialogTest, MovablePopupFollowsTheDragAndHidesOnEnter) {
    // Movable lets a press on the dialog drag it. Hide-on-end turns Enter into hiding the window
    // instead of ending a loop.
    CountingDialog& dialog = NewDialog(ui::kDialogMovable | ui::kDialogHideOnEnd);
    OnGui([&] {
        ASSERT_TRUE(dialog.CreateDialogWindow());
        // The window is made directly and not through Run or DoModal, so the controls and the
        // window have to be shown by hand.
        dialog.ShowControls();
        dialog.Show(true);
        const auto before = pui::GetWindowBounds(dialog.Handle()).value();
        kvtest::MousePress(dialog.Handle(), {50, 50});
        EXPECT_EQ(pui::GetCapture(), dialog.Handle());
        // The window moves by the distance from the point pressed: 70 - 50 = 20 across and 80 - 50
        // = 30 down.
        kvtest::MouseMove(dialog.Handle(), {70, 80});
        const auto after = pui::GetWindowBounds(dialog.Handle()).value();
        EXPECT_EQ(after.x - before.x, 20);
        EXPECT_EQ(after.y - before.y, 30);
        EXPECT_EQ(after.width, before.width);
        // The window has followed the cursor, so the same spot on the screen is 50, 50 in the
        // dialog again: 70 - 20 and 80 - 30.
        kvtest::MouseRelease(dialog.Handle(), {50, 50});
        EXPECT_EQ(pui::GetCapture(), pui::kNoWindow);
        pui::SendMessage(dialog.Handle(), pui::WM_KEYDOWN, pui::VK_RETURN, 0);
        EXPECT_FALSE(pui::IsWindowVisible(dialog.Handle()));
        // No modal loop was started for this dialog, so Enter must leave the main loop as the only
        // one, still running.
        EXPECT_EQ(pui::MessageLoopDepth(), 1);
    });
}

}  // namespace
