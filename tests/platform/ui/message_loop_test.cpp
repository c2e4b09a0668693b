/*
 * Runs message loops on the GUI thread, nested ones included, and checks how they end and what
 * they deliver. The fixture's window is never shown; it serves as an address for messages, and its
 * target's hook plays the handler that opens or quits loops. A quit request is queued like a
 * message and ends the loop that takes it, so several tests post it before the loop starts. OnGui
 * blocks until the loops inside it return, and only then are the results read.
 */
#include <QApplication>
#include <QKeyEvent>
#include <chrono>
#include <thread>

#include "platform/sys/event.h"

#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/message_loop.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace platform::ui;
using kvtest::OnGui;
using kvtest::RecordingTarget;

namespace {

// A message number of the tests' own. Its wParam picks the step a hook takes or numbers the
// message.
constexpr uint32_t WM_TEST = WM_APP + 2;

class MessageLoopTest : public kvtest::GuiTest {
protected:
    void SetUp() override {
        OnGui([&] { window_ = CreateWindow({kNoWindow, WS_POPUP, {0, 0, 100, 100}, "", 0, &target_}); });
    }
    void TearDown() override {
        OnGui([&] { DestroyWindow(window_); });
    }
    RecordingTarget target_;
    WindowHandle window_ = kNoWindow;
};

TEST_F(MessageLoopTest, LoopReturnsTheQuitCode) {
    int code = -1;
    OnGui([&] {
        // The request is posted before any loop runs, and the loop started next must still find
        // it.
        PostQuitMessage(42);
        code = RunMessageLoop();
        // The depth counts loops started by RunMessageLoop, so it is back at 0 although the GUI
        // thread is still working.
        EXPECT_EQ(MessageLoopDepth(), 0);
    });
    EXPECT_EQ(code, 42);
}

TEST_F(MessageLoopTest, NestedLoopsEndInnermostFirst) {
    std::vector<int> codes;
    target_.hook = [&](uint32_t m, WParam wParam, LParam) {
        if (m != WM_TEST) return false;
        // The inner loop takes the 7 and returns it. Only then is 8 posted, which ends the outer
        // loop, so the codes come out as 7, 8.
        if (wParam == 1) {  // inside the outer loop: run an inner one
            PostQuitMessage(7);
            codes.push_back(RunMessageLoop());
            PostQuitMessage(8);
        }
        return true;
    };
    OnGui([&] {
        PostMessage(window_, WM_TEST, 1, 0);
        codes.push_back(RunMessageLoop());
    });
    EXPECT_EQ(codes, (std::vector<int>{7, 8}));
}

TEST_F(MessageLoopTest, MessagesPostedFromAnotherThreadArriveInOrderInsideAModalLoop) {
    constexpr int kCount = 500;
    std::thread poster;
    int code = -1;
    target_.hook = [&](uint32_t m, WParam wParam, LParam) {
        // The message numbered 499 ends the loop. If the order holds, all the earlier ones have
        // been delivered by then.
        if (m == WM_TEST && wParam == kCount - 1) PostQuitMessage(2);
        return m == WM_TEST;
    };
    OnGui([&] {
        // The poster starts while this loop runs; the outer loop of the GUI thread is blocked here.
        poster = std::thread([&] {
            for (int i = 0; i < kCount; ++i) PostMessage(window_, WM_TEST, i, 0);
        });
        // No close request is posted here, so the option has no part in the result and the code is
        // the posted 2.
        code = RunMessageLoop({.endOnSysClose = true});
    });
    poster.join();
    EXPECT_EQ(code, 2);
    const auto got = target_.Only(WM_TEST);
    ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i].wParam, static_cast<WParam>(i));
}

TEST_F(MessageLoopTest, ALoopOpenedByAHandlerGetsWhatWasQueuedBehindIt) {
    // Everything is queued while the GUI thread is busy, so no new post wakes the inner loop.
    platform::sys::Event ended(true);
    int code = -1;
    target_.hook = [&](uint32_t m, WParam, LParam) {
        if (m != WM_TEST) return false;
        // The hook is still handling its message when this loop starts, and the quit request
        // already waits in the queue behind it.
        code = RunMessageLoop();
        ended.Set();
        return true;
    };
    // Gives the two posts below 100 ms to be queued before the GUI thread looks at them.
    ASSERT_TRUE(PostToGuiThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }));
    PostMessage(window_, WM_TEST, 0, 0);
    PostQuitMessage(5);
    // The limit turns a loop that never notices the queued request into a failed check here. Once
    // the wait succeeds, `code` has been written.
    EXPECT_TRUE(ended.Wait(3000));
    EXPECT_EQ(code, 5);
}

TEST_F(MessageLoopTest, CloseRequestEndsAModalLoopWithoutReachingTheWindow) {
    int code = -1;
    OnGui([&] {
        PostMessage(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
        code = RunMessageLoop({.endOnSysClose = true});
    });
    // The loop returns the command itself as its code. The close message is used up by that, so
    // the window neither sees it nor is destroyed.
    EXPECT_EQ(code, static_cast<int>(SC_CLOSE));
    EXPECT_TRUE(target_.Only(WM_SYSCOMMAND).empty());
    EXPECT_TRUE(IsWindow(window_));
}

TEST_F(MessageLoopTest, AcceleratorsOfTheRunningLoopOnly) {
    // Plain Tab is given as a virtual key and becomes command 1007; Alt with the character '/'
    // becomes 104.
    const MessageLoopOptions mainLoop{
        .accelerators = {{FVIRTKEY, VK_TAB, 1007}, {FALT, '/', 104}},
        .acceleratorTarget = [this] { return window_; },
    };
    auto press = [&](int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(detail::FindHost(window_), &event);
    };
    target_.hook = [&](uint32_t m, WParam wParam, LParam) {
        // This step runs inside the loop that has the accelerators, so both presses turn into
        // commands and do not reach the window as keys.
        if (m == WM_TEST && wParam == 1) {
            press(Qt::Key_Tab, Qt::NoModifier, "\t");
            press(Qt::Key_Slash, Qt::AltModifier, "/");
            // A modal loop inside does not translate: the key reaches the window.
            PostMessage(window_, WM_TEST, 2, 0);
            // Started without options, this loop has no accelerators. It handles step 2, whose
            // quit request ends it, and the next line ends the outer loop.
            RunMessageLoop();
            PostQuitMessage(0);
        }
        if (m == WM_TEST && wParam == 2) {
            press(Qt::Key_Tab, Qt::NoModifier, "\t");
            PostQuitMessage(0);
        }
        return true;
    };
    OnGui([&] {
        PostMessage(window_, WM_TEST, 1, 0);
        RunMessageLoop(mainLoop);
    });
    const auto commands = target_.Only(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    // The high word 1 marks a command that came from an accelerator.
    EXPECT_EQ(commands[0].wParam, MakeWParam(1007, 1));
    EXPECT_EQ(commands[1].wParam, MakeWParam(104, 1));
    const auto keys = target_.Only(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);  // only the one pressed inside the modal loop
    EXPECT_EQ(keys[0].wParam, VK_TAB);
}

}  // namespace
