// The window layer on a private X server without a window manager, with two RandR monitors side
// by side: where a drop-down list opens for a field on the other monitor than most of its
// window, and a message box that must show although no window manager maps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ui/control_messages.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/x11/display_lifetime.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/wait_for.h"
// Last: Xlib's macros (None, Bool) would break the headers above.
#include "tests/tools/private_x_server.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

// The main monitor (primary) at the left, a smaller one at its right.
constexpr QRect kMainMonitor(0, 0, 1280, 720);
constexpr QRect kRightMonitor(1280, 0, 640, 480);

// One X server for the whole program: the GUI thread connects to it once.
class ScreensEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        server_ = std::make_unique<kvtest::PrivateXServer>(1920, 720);
        ASSERT_TRUE(server_->Ok());
        ASSERT_EQ(server_->Run("xrandr --setmonitor '*KVMAIN' 1280/339x720/191+0+0 screen"), 0);
        ASSERT_EQ(server_->Run("xrandr --setmonitor KVRIGHT 640/169x480/127+1280+0 none"), 0);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        ASSERT_TRUE(pui::StartGuiThread());
    }
    void TearDown() override {
        EXPECT_TRUE(pui::StopGuiThread(5000));
        server_.reset();
    }

private:
    std::unique_ptr<kvtest::PrivateXServer> server_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ScreensEnvironment);

// A window mostly on the main monitor whose drop-down field lies on the right one. Qt keeps a
// list to the screen of its window: it opened cut to the main monitor's right edge, away from
// its field.
TEST(ScreensWithoutWindowManager, ADropDownListOpensUnderItsFieldOnTheFieldsMonitor) {
    pui::WindowHandle window = pui::kNoWindow;
    pui::WindowHandle combo = pui::kNoWindow;
    OnGui([&] {
        window = pui::CreateWindow({.style = pui::WS_VISIBLE, .bounds = {700, 100, 700, 300}, .title = "Straddling"});
        combo = pui::CreateWindow({.parent = window,
                                   .style = pui::WS_CHILD | pui::WS_VISIBLE | pui::CBS_DROPDOWNLIST,
                                   .bounds = {620, 40, 200, 240},
                                   .id = 21,
                                   .windowClass = pui::WindowClass::kComboBox});
        for (const char* entry : {"First", "Second", "Third"})
            pui::SendMessage(combo, pui::CB_ADDSTRING, 0, reinterpret_cast<pui::LParam>(entry));
        pui::SendMessage(combo, pui::CB_SETCURSEL, 1, 0);
    });
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        bool shown = false;
        OnGui([&] { shown = pui::IsWindowVisible(window); });
        return shown;
    }));
    QRect field, list;
    OnGui([&] {
        pui::SendMessage(combo, pui::CB_SHOWDROPDOWN, 1, 0);
        // The field as the classic combo box reports it: its window, as high as the field shows.
        const auto origin = pui::ClientToScreen(combo, {0, 0}).value_or(pui::Point{});
        const auto bounds = pui::GetWindowBounds(combo).value_or(pui::Rect{});
        field = QRect(origin.x, origin.y, bounds.width, bounds.height);
        if (QWidget* popup = QApplication::activePopupWidget()) list = popup->geometry();
    });
    ASSERT_FALSE(list.isEmpty()) << "the list did not open";
    EXPECT_TRUE(kRightMonitor.contains(field)) << "the field lies on the right monitor";
    EXPECT_TRUE(kRightMonitor.contains(list)) << "list at " << list.x() << "," << list.y() << " " << list.width()
                                              << "x" << list.height();
    EXPECT_NEAR(list.left(), field.left(), 4);
    EXPECT_NEAR(list.top(), field.bottom() + 1, 8);  // right under the field
    OnGui([&] {
        pui::SendMessage(combo, pui::CB_SHOWDROPDOWN, 0, 0);
        pui::DestroyWindow(window);
    });
}

// The top-level window with that exact name is viewable on the server (an unmapped one is not).
bool IsViewableOnServer(const std::string& name) {
    Display* display = platform::x11::OpenDisplay();
    if (!display) return false;
    bool viewable = false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !viewable; ++i) {
            char* title = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(display, children[i], &title) && title && name == title &&
                XGetWindowAttributes(display, children[i], &attributes))
                viewable = attributes.map_state == IsViewable;
            if (title) XFree(title);
        }
        if (children) XFree(children);
    }
    platform::x11::CloseDisplay(display);
    return viewable;
}

// No window manager maps a window here: the box must map itself, from the GUI thread's own
// loop and from a thread that waits for the answer.
TEST(ScreensWithoutWindowManager, AMessageBoxShowsWithoutAWindowManager) {
    for (const bool fromGuiThread : {false, true}) {
        std::atomic<int> answer{0};
        std::thread asker([&] {
            const auto ask = [&] {
                answer = pui::MessageBox(pui::kNoWindow, "No webcams found in the system.", "Kestrava",
                                         pui::MB_ICONINFORMATION);
            };
            if (fromGuiThread)
                pui::RunOnGuiThread(ask, 30000);
            else
                ask();
        });
        EXPECT_TRUE(kvtest::WaitUntil([] { return IsViewableOnServer("Kestrava"); })) << fromGuiThread;
        // The user presses OK (the box's default button).
        OnGui([] {
            if (QWidget* box = QApplication::activeModalWidget()) QMetaObject::invokeMethod(box, "accept");
        });
        asker.join();
        EXPECT_EQ(answer, pui::IDOK) << fromGuiThread;
    }
}

}  // namespace
