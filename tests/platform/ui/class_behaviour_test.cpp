// What the window layer does for the system classes when a window's target leaves input alone,
// and its layered windows, pointer shapes and click replay.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/beep.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/paint.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace platform::ui;
using kvtest::OnGui;
using kvtest::Message;
using kvtest::RecordingTarget;

namespace {

// Sends the event straight to the host widget of the window, so it has been handled when this
// returns. Call it on the GUI thread.
void Mouse(WindowHandle window, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* widget = detail::FindHost(window);
    // Qt reports the buttons still held after the event, so a release carries none. A move sent
    // with NoButton also ends up with none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Click(WindowHandle window, QPoint at) {
    Mouse(window, QEvent::MouseButtonPress, at);
    Mouse(window, QEvent::MouseButtonRelease, at);
}

// A parent at (0, 0) with one child of the class under test at (10, 10), 50 x 20.
class ClassBehaviourTest : public kvtest::GuiTest {
protected:
    // Creates both windows on the GUI thread. A test that calls this twice must destroy the first
    // parent itself, because the handles are overwritten.
    void Make(WindowClass windowClass, uint32_t style, uint32_t id) {
        OnGui([&] {
            parent_ = CreateWindow({kNoWindow, WS_POPUP | WS_VISIBLE, {0, 0, 200, 100}, "", 0, &parentTarget_});
            WindowParams child{parent_, WS_CHILD | WS_VISIBLE | style, {10, 10, 50, 20}, "", id, &childTarget_};
            child.windowClass = windowClass;
            child_ = CreateWindow(child);
        });
    }
    void TearDown() override {
        // Destroying the parent takes the child with it. This has to happen while the targets,
        // which the windows refer to, still exist.
        OnGui([&] { DestroyWindow(parent_); });
    }
    std::vector<Message> Commands() const { return parentTarget_.Only(WM_COMMAND); }

    RecordingTarget parentTarget_, childTarget_;
    WindowHandle parent_ = kNoWindow, child_ = kNoWindow;
};

TEST_F(ClassBehaviourTest, NotifyingStaticReportsDoubleClicksToItsParent) {
    Make(WindowClass::kStatic, SS_NOTIFY, 7);
    OnGui([&] {
        Click(child_, {3, 3});
        Mouse(child_, QEvent::MouseButtonDblClick, {3, 3});
        // The full sequence is press, release, double click, release. It must give a single
        // command, so the first click alone reports nothing.
        Mouse(child_, QEvent::MouseButtonRelease, {3, 3});
    });
    ASSERT_EQ(Commands().size(), 1u);
    // A command carries the child's id and the notification code in wParam and the child's handle
    // in lParam.
    EXPECT_EQ(Commands()[0].wParam, MakeWParam(7, STN_DBLCLK));
    EXPECT_EQ(Commands()[0].lParam, static_cast<LParam>(child_));
    EXPECT_EQ(childTarget_.Only(WM_LBUTTONDBLCLK).size(), 1u);
}

TEST_F(ClassBehaviourTest, StaticWithoutNotifyOrWithAHandlerReportsNothing) {
    Make(WindowClass::kStatic, 0, 7);
    OnGui([&] { Mouse(child_, QEvent::MouseButtonDblClick, {3, 3}); });
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(childTarget_.Only(WM_LBUTTONDBLCLK).empty());  // a second press instead

    OnGui([&] { DestroyWindow(parent_); });
    Make(WindowClass::kStatic, SS_NOTIFY, 7);
    // Returning true marks the message as handled, which keeps the default behaviour, and with it
    // the report to the parent, from running.
    childTarget_.hook = [](uint32_t message, WParam, LParam) { return message == WM_LBUTTONDBLCLK; };
    OnGui([&] { Mouse(child_, QEvent::MouseButtonDblClick, {3, 3}); });
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ClassBehaviourTest, ButtonReportsAClickReleasedInsideOnly) {
    Make(WindowClass::kButton, 0, 0);
    OnGui([&] {
        Mouse(child_, QEvent::MouseButtonPress, {5, 5});
        // The press takes the capture so that the release reaches the button wherever the pointer
        // is by then.
        EXPECT_EQ(GetCapture(), child_);
        // The child is 50 wide, so x = 80 lies outside it. The capture ends all the same, but no
        // click is reported.
        Mouse(child_, QEvent::MouseButtonRelease, {80, 5});  // outside
        EXPECT_EQ(GetCapture(), kNoWindow);
    });
    EXPECT_TRUE(Commands().empty());
    OnGui([&] { Click(child_, {5, 5}); });
    ASSERT_EQ(Commands().size(), 1u);
    // The button has id 0 and must report its click regardless.
    EXPECT_EQ(Commands()[0].wParam, MakeWParam(0, BN_CLICKED));
    EXPECT_EQ(Commands()[0].lParam, static_cast<LParam>(child_));
}

TEST_F(ClassBehaviourTest, ButtonWhosePressWasHandledReportsNoClick) {
    Make(WindowClass::kButton, 0, 0);
    // Handling the press keeps the button from starting a click, so the release that follows has
    // nothing to finish.
    childTarget_.hook = [](uint32_t message, WParam, LParam) { return message == WM_LBUTTONDOWN; };
    OnGui([&] { Click(child_, {5, 5}); });
    EXPECT_TRUE(Commands().empty());
}

// A child painted red over a green parent; the child's key colour is red.
TEST_F(ClassBehaviourTest, ColourKeyShowsWhatLiesBelowAndAlphaFadesTheWindow) {
    RecordingTarget redPainter, greenPainter;
    // Takes the address of the handle because the hook is made before the window exists; the
    // handle is read when a paint message arrives.
    auto fill = [](const WindowHandle* w, QColor color) {
        return [w, color](uint32_t message, WParam, LParam) {
            if (message == WM_PAINT) GetPaintPainter(*w)->fillRect(0, 0, 1000, 1000, color);
            return false;
        };
    };
    // This test builds its own pair of windows instead of calling Make, so parent_ stays kNoWindow
    // for TearDown.
    WindowHandle parent = kNoWindow, child = kNoWindow;
    greenPainter.hook = fill(&parent, Qt::green);
    redPainter.hook = fill(&child, Qt::red);
    QImage keyed, faded;
    OnGui([&] {
        parent = CreateWindow({kNoWindow, WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, "", 0, &greenPainter});
        child = CreateWindow({parent, WS_CHILD | WS_VISIBLE, {10, 10, 50, 50}, "", 0, &redPainter});
        QWidget* widget = detail::FindHost(parent);
        // The child covers 10 to 59 in both directions, so (20, 20) lies inside it. The mask drops
        // the alpha byte of the pixel.
        EXPECT_EQ(widget->grab().toImage().pixel(20, 20) & 0xFFFFFF, 0xFF0000u);
        // A colour reference keeps red in its low byte, while the image pixels above keep it in
        // the high one.
        EXPECT_TRUE(SetLayeredColorKey(child, 0x0000FF));  // red as a colour reference
        keyed = widget->grab().toImage();
        // With a key that matches nothing, the green seen in the second picture can come only from
        // the alpha of 0.
        EXPECT_TRUE(SetLayeredColorKey(child, 0xFFFFFF));  // another key: red shows again
        EXPECT_TRUE(SetLayeredAlpha(child, 0));
        faded = widget->grab().toImage();
        DestroyWindow(parent);
    });
    EXPECT_EQ(keyed.pixel(20, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(faded.pixel(20, 20) & 0xFFFFFF, 0x00FF00u);
    OnGui([&] { EXPECT_FALSE(SetLayeredColorKey(child, 0)); });  // gone
}

TEST_F(ClassBehaviourTest, PointerShapeFollowsTheAnswerToSetCursor) {
    Make(WindowClass::kStatic, 0, 1);
    bool hand = true;
    // Returning true keeps the shape the hook has set. Returning false leaves the choice to the
    // default, which puts the arrow back.
    childTarget_.hook = [&](uint32_t message, WParam, LParam) {
        if (message != WM_SETCURSOR) return false;
        if (hand) SetWindowCursor(child_, CursorShape::kHand);
        return hand;
    };
    OnGui([&] {
        Mouse(child_, QEvent::MouseMove, {2, 2}, Qt::NoButton);
        EXPECT_EQ(GetWindowCursor(child_), CursorShape::kHand);
        hand = false;
        Mouse(child_, QEvent::MouseMove, {3, 2}, Qt::NoButton);
        EXPECT_EQ(GetWindowCursor(child_), CursorShape::kArrow);
    });
    const auto asked = childTarget_.Only(WM_SETCURSOR);
    ASSERT_EQ(asked.size(), 2u);
    // lParam tells the target which part of the window was hit and which mouse message led to the
    // question.
    EXPECT_EQ(asked[0].lParam, MakeLParam(HTCLIENT, WM_MOUSEMOVE));
}

TEST_F(ClassBehaviourTest, ReplayedClickReachesOurWindowUnderThePointOnly) {
    Make(WindowClass::kCustom, 0, 1);
    OnGui([&] {
        // ReplayClick takes screen coordinates, and the target must get them back as (4, 6) within
        // the child.
        const QPoint inChild = detail::FindHost(child_)->mapToGlobal(QPoint(4, 6));
        // The second argument selects the right button, as the messages checked below show.
        EXPECT_TRUE(ReplayClick({inChild.x(), inChild.y()}, true));
        EXPECT_FALSE(ReplayClick({5000, 5000}, false));  // no window of ours there
    });
    kvtest::OnGui([] {});  // the replay is queued: let it run
    const auto down = childTarget_.Only(WM_RBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(GetXParam(down[0].lParam), 4);
    EXPECT_EQ(GetYParam(down[0].lParam), 6);
    EXPECT_EQ(childTarget_.Only(WM_RBUTTONUP).size(), 1u);
    EXPECT_TRUE(childTarget_.Only(WM_LBUTTONDOWN).empty());
}

TEST(Beep, EveryBeepIsCounted) {
    // The counter is shared by the whole process and other tests may have raised it, so only the
    // difference is checked.
    const uint32_t before = BeepCount();
    Beep();
    Beep();
    EXPECT_EQ(BeepCount(), before + 2);
}

}  // namespace
