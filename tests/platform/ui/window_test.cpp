/*
 * Drives windows through their handles and checks what reaches a RecordingTarget: posted and sent
 * messages, owned payloads, destruction, close requests, timers, geometry and minimising. Window
 * calls are mostly made inside OnGui, while posting also happens from other threads. An empty
 * OnGui call serves as a barrier, because it is queued behind earlier posts and returns once they
 * are handled. Targets are locals of each test, so a test destroys its windows before it returns.
 */
#include <atomic>
#include <memory>
#include <thread>

#include "platform/ui/message_loop.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace platform::ui;
using kvtest::OnGui;
using kvtest::RecordingTarget;

namespace {

// WM_APP starts the range left to applications, so this number does not collide with the window
// layer's own messages.
constexpr uint32_t WM_TEST = WM_APP + 1;

// Counts destructions in a counter owned by the test, which must outlive every payload that refers
// to it.
struct Counted {
    explicit Counted(std::atomic<int>& c) : freed(c) {}
    ~Counted() { ++freed; }
    std::atomic<int>& freed;
};

class WindowTest : public kvtest::GuiTest {
protected:
    // The target is passed as a plain pointer and has to outlive the window. Every window gets the
    // id 7, which the child lookup below relies on, and the size 200 by 100, which the minimise
    // test expects.
    WindowHandle MakeWindow(RecordingTarget* target, WindowHandle parent = kNoWindow, uint32_t style = WS_POPUP) {
        WindowHandle handle = kNoWindow;
        OnGui([&] { handle = CreateWindow({parent, style, {10, 10, 200, 100}, "test", 7, target}); });
        return handle;
    }
    void Destroy(WindowHandle window) {
        OnGui([&] { DestroyWindow(window); });
    }
};

TEST_F(WindowTest, MessagesPostedFromOtherThreadsArriveInOrder) {
    RecordingTarget target;
    const WindowHandle window = MakeWindow(&target);
    ASSERT_NE(window, kNoWindow);
    constexpr int kCount = 2000;
    std::thread poster([&] {
        // Each message carries i and -i, so a lost, swapped or mixed-up pair shows in the
        // comparison below.
        for (int i = 0; i < kCount; ++i) ASSERT_TRUE(PostMessage(window, WM_TEST, i, -i));
    });
    poster.join();
    OnGui([] {});  // queued behind every message posted above
    const auto got = target.Only(WM_TEST);
    ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(got[i].wParam, static_cast<WParam>(i));
        EXPECT_EQ(got[i].lParam, -i);
    }
    Destroy(window);
}

TEST_F(WindowTest, PayloadTravelsWithTheMessageAndIsFreedAfterTheHandler) {
    std::atomic<int> freed{0};
    RecordingTarget target;
    int seenValue = 0;
    // Starts at -1 so that a hook that never ran cannot pass for "nothing freed yet", which is 0.
    int freedWhileHandled = -1;
    target.hook = [&](uint32_t message, WParam, LParam lParam) {
        if (message != WM_TEST) return false;
        seenValue = *reinterpret_cast<int*>(lParam);
        freedWhileHandled = freed.load();
        return true;
    };
    const WindowHandle window = MakeWindow(&target);
    // The message's lParam points at `value` inside the payload, so the handler reads memory that
    // lives only as long as the payload does.
    struct Block : Counted {
        using Counted::Counted;
        int value = 41;
    };
    auto block = std::make_unique<Block>(freed);
    // The raw pointer is taken beforehand because the order in which arguments are evaluated is
    // unspecified: block.get() within the call could run after the move and give null.
    auto* raw = block.get();
    ASSERT_TRUE(PostMessage(window, WM_TEST, 0, reinterpret_cast<LParam>(&raw->value), Payload(std::move(block))));
    OnGui([] {});
    EXPECT_EQ(seenValue, 41);
    EXPECT_EQ(freedWhileHandled, 0);
    EXPECT_EQ(freed.load(), 1);
    Destroy(window);
}

TEST_F(WindowTest, PayloadForAWindowThatIsGoneIsFreed) {
    std::atomic<int> freed{0};
    RecordingTarget target;
    const WindowHandle window = MakeWindow(&target);
    // Posted, then the window goes before the GUI thread reaches the message.
    OnGui([&] {
        // Both calls sit in one function on the GUI thread, so the posted message cannot be
        // handled between them.
        EXPECT_TRUE(PostMessageOwned(window, WM_TEST, 1, std::make_unique<Counted>(freed)));
        EXPECT_TRUE(DestroyWindow(window));
    });
    OnGui([] {});
    EXPECT_EQ(freed.load(), 1);
    EXPECT_TRUE(target.Only(WM_TEST).empty());
    // Posting to the handle of a destroyed window fails and frees at once.
    EXPECT_FALSE(IsWindow(window));
    // The failed post still takes ownership: the count goes from 1 to 2 without the message
    // reaching a handler.
    EXPECT_FALSE(PostMessageOwned(window, WM_TEST, 2, std::make_unique<Counted>(freed)));
    EXPECT_EQ(freed.load(), 2);
}

TEST_F(WindowTest, DestroySendsDestroyToTheWindowAndItsChildrenParentFirst) {
    std::vector<std::pair<int, uint32_t>> order;
    RecordingTarget parentTarget;
    RecordingTarget childTarget;
    // The hooks tag messages with 1 for the parent and 2 for the child, and return false so that
    // normal handling goes on.
    parentTarget.hook = [&](uint32_t m, WParam, LParam) { order.push_back({1, m}); return false; };
    childTarget.hook = [&](uint32_t m, WParam, LParam) { order.push_back({2, m}); return false; };
    const WindowHandle parent = MakeWindow(&parentTarget);
    const WindowHandle child = MakeWindow(&childTarget, parent, WS_CHILD);
    ASSERT_NE(child, kNoWindow);
    OnGui([&] {
        EXPECT_EQ(GetParent(child), parent);
        EXPECT_EQ(GetWindowId(child), 7u);
        EXPECT_EQ(FindChildById(parent, 7), child);
        // Drops what creating the windows reported, leaving only the messages of the destruction.
        order.clear();
        EXPECT_TRUE(DestroyWindow(parent));
        EXPECT_FALSE(IsWindow(child));
        // The child went with its parent, so destroying it again is refused.
        EXPECT_FALSE(DestroyWindow(child));
    });
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], std::make_pair(1, WM_DESTROY));
    EXPECT_EQ(order[1], std::make_pair(2, WM_DESTROY));
}

TEST_F(WindowTest, SendIsDirectOnTheGuiThreadOnly) {
    RecordingTarget target;
    target.hook = [](uint32_t m, WParam wParam, LParam) { return m == WM_TEST && wParam == 5; };
    const WindowHandle window = MakeWindow(&target);
    OnGui([&] {
        // The hook handles the message but sets no result, so 0 is returned here as well as for
        // the undelivered send below. Only the recorded count tells the two apart.
        EXPECT_EQ(SendMessage(window, WM_TEST, 5, 0), 0);
        EXPECT_EQ(target.Only(WM_TEST).size(), 1u);  // handled before SendMessage returned
    });
    EXPECT_EQ(SendMessage(window, WM_TEST, 5, 0), 0);  // another thread: not delivered
    OnGui([&] { EXPECT_EQ(target.Only(WM_TEST).size(), 1u); });
    Destroy(window);
}

TEST_F(WindowTest, CloseRequestDestroysTheWindowUnlessHandled) {
    RecordingTarget keeps;
    // Answering WM_CLOSE as handled is what keeps this window. The other target has no hook, so
    // its close request goes on to destroy it.
    keeps.hook = [](uint32_t m, WParam, LParam) { return m == WM_CLOSE; };
    RecordingTarget closes;
    const WindowHandle kept = MakeWindow(&keeps);
    const WindowHandle closed = MakeWindow(&closes);
    ASSERT_TRUE(PostMessage(kept, WM_SYSCOMMAND, SC_CLOSE, 0));
    ASSERT_TRUE(PostMessage(closed, WM_SYSCOMMAND, SC_CLOSE, 0));
    OnGui([] {});
    EXPECT_TRUE(IsWindow(kept));
    EXPECT_FALSE(IsWindow(closed));
    EXPECT_EQ(closes.Only(WM_DESTROY).size(), 1u);
    Destroy(kept);
}

TEST_F(WindowTest, TimersFireByIdUntilKilled) {
    RecordingTarget target;
    const WindowHandle window = MakeWindow(&target);
    target.hook = [&](uint32_t m, WParam id, LParam) {
        // The target records a message before it calls the hook, so the third tick already sees
        // three. It has also released its lock by then, which lets the hook call Only().
        if (m == WM_TIMER && target.Only(WM_TIMER).size() == 3) {
            KillTimer(window, id);
            PostQuitMessage(0);
        }
        return false;
    };
    OnGui([&] {
        ASSERT_TRUE(SetTimer(window, 17, 5));
        // Runs a loop inside this GUI call so that ticks can arrive, and returns once the hook
        // posts the quit message.
        RunMessageLoop();
        EXPECT_FALSE(KillTimer(window, 17));  // already gone
    });
    const auto ticks = target.Only(WM_TIMER);
    ASSERT_EQ(ticks.size(), 3u);
    for (const auto& tick : ticks) EXPECT_EQ(tick.wParam, 17u);
    Destroy(window);
}

TEST_F(WindowTest, GeometryAndTextFollowTheCalls) {
    RecordingTarget target;
    const WindowHandle window = MakeWindow(&target);
    OnGui([&] {
        EXPECT_TRUE(SetWindowBounds(window, {20, 30, 320, 240}));
        const auto client = GetClientRect(window);
        ASSERT_TRUE(client);
        // Client coordinates start at 0, 0 wherever the window is, and this window has no frame to
        // take off its 320 by 240.
        EXPECT_EQ(*client, (Rect{0, 0, 320, 240}));
        EXPECT_TRUE(SetWindowText(window, "Kestrava"));
        EXPECT_EQ(GetWindowText(window), "Kestrava");
        EXPECT_FALSE(IsWindowVisible(window));
        ShowWindow(window, true);
        EXPECT_TRUE(IsWindowVisible(window));
    });
    const auto sizes = target.Only(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    // The last size message is read because earlier ones may stem from creating the window. Its
    // lParam packs the width and the height.
    EXPECT_EQ(GetXParam(sizes.back().lParam), 320);
    EXPECT_EQ(GetYParam(sizes.back().lParam), 240);
    Destroy(window);
}

TEST_F(WindowTest, AMinimiseIsReportedOnceAsTheMinimisedSizeAndOnlyForTopLevelWindows) {
    RecordingTarget top;
    RecordingTarget child;
    const WindowHandle window = MakeWindow(&top);
    const WindowHandle inner = MakeWindow(&child, window, WS_CHILD | WS_VISIBLE);
    OnGui([&] { ShowWindow(window, true); });
    // Creating and showing may report sizes too, so only the growth from here on is compared: two
    // minimise calls must add exactly one message.
    const size_t before = top.Only(WM_SIZE).size();
    OnGui([&] {
        EXPECT_TRUE(MinimizeWindow(window));
        MinimizeWindow(window);  // already minimised: nothing new to report
        EXPECT_FALSE(MinimizeWindow(inner));
    });
    const auto sizes = top.Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), before + 1);
    EXPECT_EQ(sizes.back().wParam, SIZE_MINIMIZED);
    // The minimised report carries the size the window was created with, 200 by 100, and not zero.
    EXPECT_EQ(GetXParam(sizes.back().lParam), 200);
    EXPECT_EQ(GetYParam(sizes.back().lParam), 100);
    for (const auto& size : child.Only(WM_SIZE)) EXPECT_NE(size.wParam, SIZE_MINIMIZED);
    Destroy(window);
}

}  // namespace
