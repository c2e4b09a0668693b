// Connections, monitors, screen grabs, change notification and the pointer against a private
// Xvfb whose layout each test sets with xrandr.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/sys/event.h"
#include "platform/x11/change_watch.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/pointer_image.h"
#include "platform/x11/screen_grabber.h"
#include "tests/tools/private_x_server.h"

namespace {

using platform::gfx::RectI;
using platform::x11::ChangeWatch;
using platform::x11::Connection;
using platform::x11::MonitorInfo;
using Change = ChangeWatch::Change;

uint32_t PixelAt(platform::gfx::ConstImageView view, int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, view.Row(y) + 4 * x, 4);
    return pixel & 0xFFFFFF;
}

// Two monitors side by side: "KVMAIN" (primary, the server's own output) and "KVRIGHT", defined
// without an output, right of it.
class TwoMonitors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Ok());
        ASSERT_EQ(server_.Run("xrandr --setmonitor '*KVMAIN' 1280/339x720/191+0+0 screen"), 0);
        ASSERT_EQ(server_.Run("xrandr --setmonitor KVRIGHT 640/169x480/127+1280+0 none"), 0);
    }
    kvtest::PrivateXServer server_{1920, 720};
};

TEST_F(TwoMonitors, ListsMonitorsWithAndWithoutOutputByTheirNameAtoms) {
    Connection x;
    ASSERT_TRUE(x.Valid());
    const auto monitors = platform::x11::ListMonitors(x);
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].name, "KVMAIN");
    EXPECT_EQ(monitors[0].rect, (RectI{0, 0, 1280, 720}));
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[1].name, "KVRIGHT");
    EXPECT_EQ(monitors[1].rect, (RectI{1280, 0, 640, 480}));
    EXPECT_FALSE(monitors[1].primary);
    EXPECT_EQ(monitors[1].id, XInternAtom(x.Get(), "KVRIGHT", True));
}

TEST(ChooseMonitor, StoredElsePrimaryElseNoneForTheWholeScreen) {
    const std::vector<MonitorInfo> both = {{11, "A", {0, 0, 10, 10}, false}, {22, "B", {10, 0, 10, 10}, true}};
    const std::vector<MonitorInfo> noPrimary = {{11, "A", {0, 0, 10, 10}, false}, {22, "B", {10, 0, 10, 10}, false}};
    const std::vector<MonitorInfo> none;
    struct Case {
        const std::vector<MonitorInfo>* monitors;
        uint64_t id;
        uint64_t chosen;  // 0: none
    } cases[] = {{&both, 11, 11},     {&both, 22, 22},     {&both, 0, 22},     {&both, 99, 22},
                 {&noPrimary, 99, 0}, {&noPrimary, 0, 0}, {&noPrimary, 22, 22}, {&none, 11, 0}};
    for (const Case& c : cases) {
        const auto chosen = platform::x11::ChooseMonitor(*c.monitors, c.id);
        EXPECT_EQ(chosen ? chosen->id : 0, c.chosen) << "asked for " << c.id;
    }
}

TEST_F(TwoMonitors, GrabsReadBackPaintedColoursThroughBothPaths) {
    kvtest::ColourWindow red(1300, 20, 100, 50, 0xFF0000);
    kvtest::ColourWindow blue(0, 0, 30, 30, 0x0000FF);
    for (bool shared : {true, false}) {
        Connection x;
        platform::x11::ScreenGrabber grabber(x, shared);
        ASSERT_TRUE(grabber.Grab({1280, 0, 640, 480})) << shared;
        EXPECT_EQ(grabber.UsesSharedMemory(), shared);
        const auto pixels = grabber.Pixels();
        ASSERT_EQ(pixels.width, 640);
        ASSERT_EQ(pixels.height, 480);
        EXPECT_EQ(PixelAt(pixels, 20, 20), 0xFF0000u);
        EXPECT_EQ(PixelAt(pixels, 119, 69), 0xFF0000u);
        EXPECT_EQ(PixelAt(pixels, 120, 70), 0x000000u);
        ASSERT_TRUE(grabber.Grab({0, 0, 64, 64}));
        EXPECT_EQ(PixelAt(grabber.Pixels(), 29, 29), 0x0000FFu);
        // Outside the screen the server refuses; the grabber reports it and stays usable.
        EXPECT_FALSE(grabber.Grab({1900, 0, 64, 64}));
        EXPECT_TRUE(grabber.Grab({0, 0, 64, 64}));
    }
}

TEST(CopyOpaque, KeepsColourAndSetsAlpha) {
    const uint32_t in[2] = {0x00123456, 0x7F654321};
    uint32_t out[2] = {};
    platform::x11::CopyOpaque({reinterpret_cast<const uint8_t*>(in), 2, 1, 8},
                              {reinterpret_cast<uint8_t*>(out), 2, 1, 8});
    EXPECT_EQ(out[0], 0xFF123456u);
    EXPECT_EQ(out[1], 0xFF654321u);
}

TEST_F(TwoMonitors, WaitReportsContentChangesStopAndTimeOut) {
    kvtest::ColourWindow window(100, 100, 50, 50, 0x00FF00);
    Connection x;
    ChangeWatch watch(x);
    ASSERT_TRUE(watch.Valid());
    platform::sys::Event stop(true);
    watch.Wait(stop, 50, false);  // whatever the server still reports of the set-up
    window.Repaint(0x112233);
    EXPECT_EQ(watch.Wait(stop, 5000, false), Change::kPicture);
    EXPECT_EQ(watch.Wait(stop, 50, false), Change::kTimeout);

    stop.Set();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(watch.Wait(stop, 5000, false), Change::kStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
}

TEST_F(TwoMonitors, AWatchOfOneMonitorIgnoresDrawingOnTheOther) {
    kvtest::ColourWindow left(100, 100, 50, 50, 0x00FF00);
    kvtest::ColourWindow right(1300, 100, 50, 50, 0x0000FF);
    kvtest::ColourWindow straddling(1270, 300, 20, 20, 0xFF0000);
    Connection x;
    ChangeWatch watch(x, {0, 0, 1280, 720});
    platform::sys::Event stop(true);
    watch.Wait(stop, 50, false);
    right.Repaint(0x445566);
    EXPECT_EQ(watch.Wait(stop, 300, false), Change::kTimeout);
    // Beside first, then inside before the next wait: the grown box still reports.
    right.Repaint(0x112233);
    left.Repaint(0x223344);
    EXPECT_EQ(watch.Wait(stop, 5000, false), Change::kPicture);
    straddling.Repaint(0x00FFFF);
    EXPECT_EQ(watch.Wait(stop, 5000, false), Change::kPicture);
    EXPECT_EQ(watch.Wait(stop, 50, false), Change::kTimeout);
}

TEST_F(TwoMonitors, WaitReportsPointerMovesOnlyWhileTracked) {
    Connection x;
    ChangeWatch watch(x);
    platform::sys::Event stop(true);
    watch.Wait(stop, 30, false);
    ASSERT_EQ(server_.Run("xdotool mousemove 400 300"), 0);
    EXPECT_EQ(watch.Wait(stop, 5000, true), Change::kPointer);
    ASSERT_EQ(server_.Run("xdotool mousemove 410 300"), 0);
    EXPECT_EQ(watch.Wait(stop, 100, false), Change::kTimeout);
}

TEST(ChangeWatch, WaitReportsAScreenChange) {
    kvtest::PrivateXServer server(1920, 720);
    ASSERT_TRUE(server.Ok());
    Connection x;
    ChangeWatch watch(x);
    platform::sys::Event stop(true);
    // Xvfb's one output keeps its mode, so xrandr reports a failure, but the screen is resized.
    server.Run("xrandr --fb 1900x720 2>/dev/null");
    EXPECT_EQ(watch.Wait(stop, 5000, false), Change::kScreenChanged);
    EXPECT_EQ(platform::x11::RootRectangle(x), (RectI{0, 0, 1900, 720}));
}

TEST_F(TwoMonitors, PointerImageHasItsHotSpotAtThePointer) {
    ASSERT_EQ(server_.Run("xdotool mousemove 500 200"), 0);
    Connection x;
    platform::x11::PointerImage pointer;
    ASSERT_TRUE(platform::x11::ReadPointerImage(x, pointer));
    ASSERT_GT(pointer.width, 0);
    ASSERT_GT(pointer.height, 0);
    EXPECT_EQ(pointer.pixels.size(), size_t(pointer.width) * pointer.height);
    EXPECT_EQ(pointer.x + pointer.hotX, 500);
    EXPECT_EQ(pointer.y + pointer.hotY, 200);
}

TEST(Connection, RecordsErrorsInsteadOfEndingTheProcess) {
    kvtest::PrivateXServer server(320, 240);
    ASSERT_TRUE(server.Ok());
    Connection x;
    XWindowAttributes attributes;
    XGetWindowAttributes(x.Get(), 0x7FFFFF, &attributes);
    EXPECT_EQ(x.Sync(), BadWindow);
    EXPECT_EQ(x.Sync(), 0);
}

TEST(Connection, ALostServerEndsTheWaitAndLeavesTheProcessRunning) {
    kvtest::PrivateXServer server(320, 240);
    ASSERT_TRUE(server.Ok());
    Connection x;
    ChangeWatch watch(x);
    platform::x11::ScreenGrabber grabber(x);
    ASSERT_TRUE(grabber.Grab({0, 0, 32, 32}));
    server.Stop();
    platform::sys::Event stop(true);
    EXPECT_EQ(watch.Wait(stop, 5000, false), Change::kLost);
    EXPECT_TRUE(x.Lost());
    EXPECT_FALSE(grabber.Grab({0, 0, 32, 32}));
    EXPECT_TRUE(platform::x11::ListMonitors(x).empty());
}

// Connections that a capture thread closes while the program ends, after the static objects are
// gone (the thread overran its stop bound and was left running).
Connection* g_lateConnections[2] = {};

void CloseLateConnectionsAndUseTheHeap() {
    delete g_lateConnections[0];
    delete g_lateConnections[1];
    // The sanitizer build reports a write to freed memory at once; a plain build may notice it
    // only when small blocks are handed out again.
    void* blocks[64];
    for (void*& block : blocks) block = std::malloc(24);
    for (void* block : blocks) std::free(block);
    std::_Exit(0);
}

TEST(Connection, OneClosedAfterTheProgramsStaticObjectsAreGoneLeavesTheHeapWhole) {
    // A fresh process, so the exit step below is registered before the first connection is made.
    // It makes a server of its own, which ends with that process's last connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kvtest::PrivateXServer server(320, 240, {"-terminate"});
    ASSERT_TRUE(server.Ok());
    EXPECT_EXIT(
        {
            std::atexit(&CloseLateConnectionsAndUseTheHeap);
            g_lateConnections[0] = new Connection;
            g_lateConnections[1] = new Connection;
            if (!g_lateConnections[0]->Valid() || !g_lateConnections[1]->Valid()) std::_Exit(2);
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Connection, NoServerGivesAnInvalidConnection) {
    kvtest::PrivateXServer server(320, 240);
    unsetenv("DISPLAY");
    Connection x;
    EXPECT_FALSE(x.Valid());
    EXPECT_TRUE(platform::x11::ListMonitors(x).empty());
    EXPECT_FALSE(platform::x11::ScreenGrabber(x).Grab({0, 0, 8, 8}));
}

}  // namespace
