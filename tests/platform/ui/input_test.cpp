/*
 * Sends made-up Qt mouse and key events to host widgets and checks which messages reach which
 * window. The four windows have a target each, so a message that went to the wrong window shows up
 * in the wrong record. sendEvent handles the event before it returns, and OnGui waits for its
 * lambda, so the records are complete when the test's thread reads them. The windows are made anew
 * for each test, and the counts start from nothing.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace platform::ui;
using kvtest::OnGui;
using kvtest::RecordingTarget;

namespace {

// A top-level window with two children side by side (A at x 0, B at x 100) and a window it owns.
class InputTest : public kvtest::GuiTest {
protected:
    // The top-level window comes first because the other three name it. The last one is a popup
    // with the same handle in the parent's place, which makes it owned and not a child.
    void SetUp() override {
        OnGui([&] {
            top_ = CreateWindow({kNoWindow, WS_POPUP | WS_VISIBLE, {0, 0, 300, 100}, "", 0, &topTarget_});
            a_ = CreateWindow({top_, WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, "", 1, &aTarget_});
            b_ = CreateWindow({top_, WS_CHILD | WS_VISIBLE, {100, 0, 100, 100}, "", 2, &bTarget_});
            owned_ = CreateWindow({top_, WS_POPUP | WS_VISIBLE, {400, 0, 50, 50}, "", 0, &ownedTarget_});
        });
    }
    void TearDown() override {
        OnGui([&] { DestroyWindow(top_); });
    }
    // A press followed by its release at the same point. Qt's held-button argument describes the
    // state after the event, so it contains the button on the press and is empty on the release;
    // the key flags in wParam follow from it.
    static void Click(WindowHandle window, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* widget = detail::FindHost(window);
        const QPointF global = widget->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, mods);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, mods);
        QApplication::sendEvent(widget, &release);
    }

    RecordingTarget topTarget_, aTarget_, bTarget_, ownedTarget_;
    WindowHandle top_ = kNoWindow, a_ = kNoWindow, b_ = kNoWindow, owned_ = kNoWindow;
};

TEST_F(InputTest, MouseMessagesCarryClientPointAndKeyFlags) {
    OnGui([&] {
        Click(b_, {10, 20}, Qt::LeftButton, Qt::ControlModifier);
        Click(b_, {3, 4}, Qt::RightButton);
    });
    const auto down = bTarget_.Only(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(GetXParam(down[0].lParam), 10);
    EXPECT_EQ(GetYParam(down[0].lParam), 20);
    EXPECT_EQ(down[0].wParam, MK_LBUTTON | MK_CONTROL);
    ASSERT_EQ(bTarget_.Only(WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(bTarget_.Only(WM_LBUTTONUP)[0].wParam, MK_CONTROL);  // the button is up already
    EXPECT_EQ(bTarget_.Only(WM_RBUTTONDOWN).size(), 1u);
    EXPECT_EQ(bTarget_.Only(WM_RBUTTONUP).size(), 1u);
    EXPECT_TRUE(aTarget_.Only(WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, CaptureRoutesMouseInputToTheHolder) {
    OnGui([&] {
        // SetCapture returns the previous holder: nobody here, and A when B takes over below.
        EXPECT_EQ(SetCapture(a_), kNoWindow);
        EXPECT_EQ(GetCapture(), a_);
        Click(b_, {10, 20});  // over B: still A's, in A's coordinates
        EXPECT_EQ(SetCapture(b_), a_);
        ReleaseCapture();
        // With the capture released, the click goes to the window it was sent to.
        Click(b_, {5, 5});
    });
    const auto captured = aTarget_.Only(WM_LBUTTONDOWN);
    ASSERT_EQ(captured.size(), 1u);
    // B starts at x 100 in the parent and A at 0, so the point 10 in B is 110 for A. Both start at
    // y 0, which leaves 20 unchanged.
    EXPECT_EQ(GetXParam(captured[0].lParam), 110);
    EXPECT_EQ(GetYParam(captured[0].lParam), 20);
    EXPECT_EQ(aTarget_.Only(WM_LBUTTONUP).size(), 1u);
    // A lost the capture to B, B lost it to nobody.
    ASSERT_EQ(aTarget_.Only(WM_CAPTURECHANGED).size(), 1u);
    // lParam names the new holder, or is 0 when the capture was simply released.
    EXPECT_EQ(aTarget_.Only(WM_CAPTURECHANGED)[0].lParam, static_cast<LParam>(b_));
    ASSERT_EQ(bTarget_.Only(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(bTarget_.Only(WM_CAPTURECHANGED)[0].lParam, 0);
    const auto own = bTarget_.Only(WM_LBUTTONDOWN);
    // Only the last click is here; the one made over B during A's capture never reached it.
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(GetXParam(own[0].lParam), 5);
}

TEST_F(InputTest, DisabledWindowAndItsChildrenGetNoInputButOwnedWindowsDo) {
    OnGui([&] {
        // The result tells whether the window was disabled before the call: false here, true when
        // it is enabled again below.
        EXPECT_FALSE(EnableWindow(top_, false));
        EXPECT_FALSE(IsWindowEnabled(top_));
        Click(a_, {1, 1});
        // The owned window is not a child of the disabled one, so it still gets its click.
        Click(owned_, {1, 1});
        EXPECT_TRUE(EnableWindow(top_, true));
        Click(a_, {2, 2});
    });
    const auto enables = topTarget_.Only(WM_ENABLE);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, 0u);
    EXPECT_EQ(enables[1].wParam, 1u);
    ASSERT_EQ(aTarget_.Only(WM_LBUTTONDOWN).size(), 1u);
    // The x value tells the two clicks apart: the one at 1 was lost while the parent was disabled,
    // and the one at 2 arrived.
    EXPECT_EQ(GetXParam(aTarget_.Only(WM_LBUTTONDOWN)[0].lParam), 2);
    EXPECT_EQ(ownedTarget_.Only(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(InputTest, KeysBecomeKeyDownAndCharacters) {
    OnGui([&] {
        // The events go straight to A's widget, so this test does not depend on the focus.
        QWidget* widget = detail::FindHost(a_);
        const struct {
            int key;
            QString text;
        } keys[] = {{Qt::Key_A, "a"}, {Qt::Key_Return, "\r"}, {Qt::Key_Left, ""}, {Qt::Key_Escape, "\x1b"}};
        for (const auto& k : keys) {
            QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
            QApplication::sendEvent(widget, &press);
        }
    });
    std::vector<WParam> down, chars;
    for (const auto& m : aTarget_.Only(WM_KEYDOWN)) down.push_back(m.wParam);
    for (const auto& m : aTarget_.Only(WM_CHAR)) chars.push_back(m.wParam);
    // WM_KEYDOWN carries the key, 'A' even without Shift, while WM_CHAR carries the text, 'a'.
    // Left has no text, so four keys give only three characters.
    EXPECT_EQ(down, (std::vector<WParam>{'A', VK_RETURN, VK_LEFT, VK_ESCAPE}));
    EXPECT_EQ(chars, (std::vector<WParam>{'a', '\r', 0x1b}));
    EXPECT_EQ(LoWord(aTarget_.Only(WM_KEYDOWN)[0].lParam), 1);  // repeat count
}

}  // namespace
