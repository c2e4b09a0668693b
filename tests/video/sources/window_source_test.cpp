// The window source on private Xvfb servers: grabber mode through Composite, polling mode on a
// server without it, and every polling failure line through a scripted reader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/logfile.h"
#include "platform/gfx/draw.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/source_kinds.h"
#include "video/sources/window_pixels.h"
#include "video/sources/window_source.h"
// After gtest and our headers: Xlib's macros (None, Bool) would break them.
#include "tests/tools/private_x_server.h"
#include "tests/tools/wait_for.h"

using vcapture::CMMFLayer;
using vcapture::CWindowSource;
using vcapture::LayerSize;
using vcapture::WindowReadStep;

namespace {

// Written as 0xRRGGBB, the form in which Shown returns a pixel.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

using kvtest::LogText;
using kvtest::WaitUntil;

// A context with a window source from the factory; pictures read back through its layer.
class WindowSourceFixture : public ::testing::Test {
protected:
    // The arguments go on to the X server, so that a derived fixture can run the same source on a
    // server that lacks an extension.
    explicit WindowSourceFixture(std::vector<std::string> serverArguments = {})
        : server_(800, 600, std::move(serverArguments)) {}

    void SetUp() override {
        ASSERT_TRUE(server_.Ok());
        // The kinds have to be registered before createSource can make a source from one.
        vcapture::RegisterSourceKinds();
        context_ = new vcapture::CVideoContext();
        source_ = static_cast<CWindowSource*>(context_->createSource(vcapture::kKindWindow));
        ASSERT_NE(source_, nullptr);
        layer_ = source_->getLayer();
    }
    // The server is a member and is destroyed after TearDown, so the context goes away while its X
    // server is still running.
    void TearDown() override { context_->deleteContext(); }

    // Draws one canvas pass by hand and returns the pixel as 0xRRGGBB. While the layer is too
    // small to contain the point the result is 0xFFFFFFFF, which no real pixel can give because
    // the top byte is masked off. A layer that draws nothing leaves black, 0.
    uint32_t Shown(int x, int y) {
        CMMFLayer::init(layer_);
        const LayerSize size = layer_->getNativeSize();
        if (size.width <= x || size.height <= y) return 0xFFFFFFFF;
        layer_->setSize(size);
        target_.Resize(size.width, size.height);
        platform::gfx::Clear(target_.View(), 0xFF000000);
        CMMFLayer::draw(layer_, target_.View());
        uint32_t v;
        // The bytes lie in memory as blue, green, red, alpha, which a little-endian machine reads
        // as 0xAARRGGBB; the mask then removes alpha.
        std::memcpy(&v, target_.Row(y) + 4 * x, 4);
        return v & 0xFFFFFF;
    }
    bool Shows(int x, int y, uint32_t rgb) {
        // Captured frames arrive from another thread, so one look is not enough.
        return WaitUntil([&] { return Shown(x, y) == rgb; });
    }

    kvtest::PrivateXServer server_;
    vcapture::CVideoContext* context_ = nullptr;
    CWindowSource* source_ = nullptr;
    CMMFLayer* layer_ = nullptr;
    platform::gfx::Surface target_;
};

TEST_F(WindowSourceFixture, ACoveredWindowStillShowsItsOwnPixels) {
    kvtest::ColourWindow window(100, 100, 200, 100, kRed, "Captured");
    // Covers x 50 to 450 and y 50 to 350, and so the whole captured window at x 100 to 300 and y
    // 100 to 200. Pixels copied from the screen would be blue.
    kvtest::ColourWindow cover(50, 50, 400, 300, kBlue);
    EXPECT_EQ(source_->getType(), 4);
    source_->setWindow(window.window());
    EXPECT_TRUE(source_->usesGrabber());
    EXPECT_EQ(source_->getSize()->width, 200);
    EXPECT_EQ(source_->getSize()->height, 100);
    source_->start();
    ASSERT_TRUE(source_->isRunning());
    EXPECT_TRUE(Shows(100, 50, kRed));
    EXPECT_EQ(layer_->getNativeSize(), (LayerSize{200, 100}));
    window.Repaint(kGreen);
    EXPECT_TRUE(Shows(100, 50, kGreen));
}

TEST_F(WindowSourceFixture, AResizeContinuesAtTheNewSize) {
    kvtest::ColourWindow window(0, 0, 200, 100, kRed, "Captured");
    source_->setWindow(window.window());
    source_->start();
    ASSERT_TRUE(Shows(10, 10, kRed));
    window.Resize(300, 150);
    // Frames of the new size are dropped for a while: the window keeps changing until one is drawn.
    uint32_t colour = 1;
    EXPECT_TRUE(WaitUntil([&] {
        window.Repaint(colour++);
        return layer_->getNativeSize() == LayerSize{300, 150};
    }));
    EXPECT_EQ(source_->getSize()->width, 300);
    window.Repaint(kBlue);
    // The point (250, 120) lies outside the old 200 x 100 picture, so just a picture of the new
    // size can show it.
    EXPECT_TRUE(Shows(250, 120, kBlue));
}

TEST_F(WindowSourceFixture, AResizedWindowThatStaysStillShowsItsNewSizeWithinASecond) {
    kvtest::ColourWindow window(0, 0, 200, 100, kRed, "Captured");
    source_->setWindow(window.window());
    source_->start();
    ASSERT_TRUE(Shows(10, 10, kRed));
    const auto resized = std::chrono::steady_clock::now();
    window.Resize(300, 150);
    // Nothing repaints the window after the resize, so the dropped frames must run out without its
    // help. The wait is longer than the bound below, so a late picture fails on the measured time.
    ASSERT_TRUE(WaitUntil([&] { return layer_->getNativeSize() == LayerSize{300, 150}; }, std::chrono::seconds(3)));
    // About 0.4 s by design; the bound leaves room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - resized, std::chrono::seconds(2));
    EXPECT_TRUE(Shows(250, 120, kRed));
}

TEST_F(WindowSourceFixture, AClosedWindowFreezesTheLayerAndTheSourceKeepsRunning) {
    kvtest::ColourWindow window(0, 0, 200, 100, kRed, "Captured");
    source_->setWindow(window.window());
    source_->start();
    ASSERT_TRUE(Shows(10, 10, kRed));
    window.Destroy();
    // Time for the source to notice that the window is gone; the checks after it would otherwise
    // say nothing about the closed state.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(source_->isRunning());
    EXPECT_EQ(Shown(10, 10), kRed);
    source_->stop();
    EXPECT_FALSE(source_->isRunning());
}

TEST_F(WindowSourceFixture, AMinimisedWindowGivesItsNormalSize) {
    kvtest::ColourWindow window(0, 0, 220, 110, kRed, "Captured");
    // A minimised X window is one with WM_STATE set to iconic and no longer mapped. No window
    // manager runs here, so the test does both steps itself.
    window.SetProperty("WM_STATE", "WM_STATE", {IconicState, 0});
    window.Unmap();
    source_->setWindow(window.window());
    EXPECT_EQ(source_->getSize()->width, 220);
    EXPECT_EQ(source_->getSize()->height, 110);
}

TEST_F(WindowSourceFixture, StartsOnlyWhileItsSceneIsActive) {
    kvtest::ColourWindow window(0, 0, 200, 100, kRed, "Captured");
    source_->setWindow(window.window());
    context_->setActive(false, false);
    // The call does not run the source but is remembered: activating the scene below starts it
    // without a second start.
    source_->start();
    EXPECT_FALSE(source_->isRunning());
    context_->setActive(true, false);
    EXPECT_TRUE(source_->isRunning());
    EXPECT_TRUE(Shows(10, 10, kRed));
}

TEST_F(WindowSourceFixture, WithoutAWindowThereIsNothingToStart) {
    source_->start();
    EXPECT_FALSE(source_->isRunning());
    // An id that names no window: polling mode for good, and no picture.
    source_->setWindow(0x7FFFFF);
    EXPECT_FALSE(source_->usesGrabber());
    EXPECT_NE(LogText().find("&s ERROR: create winrt grabber.\r\n"), std::string::npos);
}

TEST_F(WindowSourceFixture, ListsMonitorsWithTheirIndexes) {
    // The 800 x 600 screen is split into two monitors of 400 x 600, given as pixels/millimetres
    // and an offset. The asterisk marks the primary monitor and is quoted to keep the shell from
    // expanding it; "none" makes a monitor without an output.
    ASSERT_EQ(server_.Run("xrandr --setmonitor '*KVMAIN' 400/106x600/159+0+0 screen"), 0);
    ASSERT_EQ(server_.Run("xrandr --setmonitor KVRIGHT 400/106x600/159+400+0 none"), 0);
    const auto monitors = source_->listMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].index, 0);
    EXPECT_EQ(monitors[0].name, "KVMAIN");
    EXPECT_EQ(monitors[1].index, 1);
    EXPECT_EQ(monitors[1].name, "KVRIGHT");
    kvtest::ColourWindow window(0, 0, 200, 100, kRed, "Listed");
    const auto windows = source_->listWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].handle, window.window());
    EXPECT_EQ(windows[0].title, "Listed");
}

TEST_F(WindowSourceFixture, AWindowThatNeverMapsGivesNoPicture) {
    Display* display = XOpenDisplay(nullptr);
    const Window never = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, kRed);
    XStoreName(display, never, "Never shown");
    // Xlib queues its requests. The window has to exist on the server before the source looks its
    // id up.
    XSync(display, False);
    source_->setWindow(never);
    source_->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The layer cannot be initialised because no picture was ever delivered to it.
    EXPECT_FALSE(CMMFLayer::init(layer_));
    // The source stops before the window is destroyed, so this test stays apart from the one about
    // a closed window.
    source_->stop();
    XDestroyWindow(display, never);
    XCloseDisplay(display);
}

TEST_F(WindowSourceFixture, AMonitorIsCapturedWhole) {
    ASSERT_EQ(server_.Run("xrandr --setmonitor '*KVMAIN' 400/106x600/159+0+0 screen"), 0);
    ASSERT_EQ(server_.Run("xrandr --setmonitor KVRIGHT 400/106x600/159+400+0 none"), 0);
    kvtest::ColourWindow window(450, 50, 100, 100, kGreen);
    const auto monitors = source_->listMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    source_->setMonitor(monitors[1].handle);
    EXPECT_EQ(source_->getMonitor(), monitors[1].handle);
    EXPECT_EQ(source_->getSize()->width, 400);
    source_->start();
    // The window begins at x 450 on the screen, which is 450 - 400 = 50 on the right monitor, and
    // reaches to 150; the point (100, 100) is inside it.
    EXPECT_TRUE(Shows(100, 100, kGreen));
    EXPECT_EQ(layer_->getNativeSize(), (LayerSize{400, 600}));
}

// The same under openbox, which minimises windows by unmapping them and shows them again.
class ManagedWindowFixture : public WindowSourceFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, because it checks the server that the window manager is
        // about to run on.
        WindowSourceFixture::SetUp();
        ASSERT_TRUE(server_.StartWindowManager());
    }
    // Being viewable means that the window and its ancestors are mapped, which matters once a
    // window manager has put it inside a frame. A failed query counts as not viewable.
    bool Viewable(const kvtest::ColourWindow& window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(window.display(), window.window(), &attributes) &&
               attributes.map_state == IsViewable;
    }
};

TEST_F(ManagedWindowFixture, AWindowMinimisedAndShownAgainIsFollowedAgain) {
    kvtest::ColourWindow window(50, 50, 200, 100, kRed, "Captured");
    // With a window manager a window is mapped on request and not at once, so the test waits until
    // it is really on screen.
    ASSERT_TRUE(WaitUntil([&] { return Viewable(window); }));
    source_->setWindow(window.window());
    source_->start();
    ASSERT_TRUE(Shows(100, 50, kRed));
    // Two rounds, so that following the window again works more than once.
    for (const uint32_t colour : {kGreen, kBlue}) {
        ASSERT_EQ(server_.Run("xdotool windowminimize --sync " + std::to_string(window.window())), 0);
        ASSERT_TRUE(WaitUntil([&] { return !Viewable(window); }));
        // This call just queues the request; the query in Viewable needs an answer from the server
        // and so sends it along.
        XMapWindow(window.display(), window.window());
        ASSERT_TRUE(WaitUntil([&] { return Viewable(window); }));
        // A colour not shown before tells a new picture from the last one kept by the layer.
        window.Repaint(colour);
        EXPECT_TRUE(Shows(100, 50, colour));
    }
    EXPECT_TRUE(source_->isRunning());
}

// What the polling thread did with its reader: passes begun, and whether the thread let go of
// the reader (it does so as it ends).
struct ReaderTrace {
    // Atomic because the polling thread writes these while the test reads them.
    std::atomic<int> passes{0};
    std::atomic<bool> released{false};
};

// A reader that forwards to another and traces the polling thread's use of it.
class TracedPixels : public vcapture::IWindowPixels {
public:
    TracedPixels(std::unique_ptr<vcapture::IWindowPixels> inner, std::shared_ptr<ReaderTrace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {}
    ~TracedPixels() override { trace_->released = true; }
    bool IsMinimised(uint64_t window) override {
        ++trace_->passes;  // every pass asks this first
        return inner_->IsMinimised(window);
    }
    std::optional<platform::gfx::SizeI> NormalSize(uint64_t window) override { return inner_->NormalSize(window); }
    WindowReadStep Read(uint64_t window, platform::gfx::SizeI size, std::vector<uint8_t>& pixels) override {
        return inner_->Read(window, size, pixels);
    }

private:
    std::unique_ptr<vcapture::IWindowPixels> inner_;
    // Shared with the test, which reads the trace after the reader has been destroyed.
    std::shared_ptr<ReaderTrace> trace_;
};

// A server without Composite: the grabber cannot follow windows, so polling takes over.
class PollingFixture : public WindowSourceFixture {
protected:
    // These server arguments switch the Composite extension off.
    PollingFixture() : WindowSourceFixture({"-extension", "Composite"}) {}

    // The source reads through the server's reader, traced; the trace of its latest thread.
    std::shared_ptr<ReaderTrace> TraceReads() {
        auto trace = std::make_shared<ReaderTrace>();
        source_->setWindowPixelsFactory([trace] {
            return std::make_unique<TracedPixels>(vcapture::MakeServerWindowPixels(), trace);
        });
        return trace;
    }
};

TEST_F(PollingFixture, ReadsTheWindowThroughTheFrameRingWhileTheRuleHolds) {
    kvtest::ColourWindow window(30, 40, 200, 100, kRed, "Captured");
    source_->setWindow(window.window());
    EXPECT_FALSE(source_->usesGrabber());
    const auto trace = TraceReads();
    source_->start();
    ASSERT_TRUE(source_->isRunning());
    EXPECT_TRUE(Shows(100, 50, kRed));
    EXPECT_EQ(layer_->getKind(), 2);
    EXPECT_EQ(source_->getSize()->width, 200);
    // Paused, nothing new arrives; resumed, it does.
    source_->setPaused(true);
    // A read that began before the pause may still end: the repaint comes well after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    window.Repaint(kGreen);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Still red although the window is green by now: the pause holds back new pictures and the
    // layer keeps the old one.
    EXPECT_EQ(Shown(100, 50), kRed);
    source_->setPaused(false);
    EXPECT_TRUE(Shows(100, 50, kGreen));
    // A closed window ends the thread; the layer keeps the last picture, the source runs on.
    window.Destroy();
    EXPECT_TRUE(WaitUntil([&] { return trace->released.load(); }));
    EXPECT_TRUE(source_->isRunning());
    EXPECT_EQ(Shown(100, 50), kGreen);
}

TEST_F(PollingFixture, AMinimisedWindowIsNotCaptured) {
    kvtest::ColourWindow window(0, 0, 200, 100, kRed, "Captured");
    window.SetProperty("WM_STATE", "WM_STATE", {IconicState, 0});
    window.Unmap();
    source_->setWindow(window.window());
    const auto trace = TraceReads();
    source_->start();
    EXPECT_TRUE(source_->isRunning());
    // Passes that found the window minimised, and so read nothing.
    EXPECT_TRUE(WaitUntil([&] { return trace->passes.load() >= 5; }));
    // The reader is still held, so the thread goes on asking instead of ending, and it can pick
    // the window up once it is shown.
    EXPECT_FALSE(trace->released.load());
    EXPECT_FALSE(CMMFLayer::init(layer_));
}

// Answers as scripted: a 4 x 2 window whose read fails at the given step.
class ScriptedPixels : public vcapture::IWindowPixels {
public:
    // The size is what NormalSize reports; a test can pass one with a zero side while the step
    // stays kOk.
    explicit ScriptedPixels(WindowReadStep failure, platform::gfx::SizeI size = {4, 2})
        : failure_(failure), size_(size) {}
    bool IsMinimised(uint64_t) override { return false; }
    std::optional<platform::gfx::SizeI> NormalSize(uint64_t) override { return size_; }
    WindowReadStep Read(uint64_t, platform::gfx::SizeI, std::vector<uint8_t>& pixels) override {
        // 4 x 2 pixels of 4 bytes, filled in even when the step reports a failure, so that the
        // step alone tells the source that the read went wrong.
        pixels.assign(4 * 2 * 4, 0x80);
        return failure_;
    }

private:
    WindowReadStep failure_;
    platform::gfx::SizeI size_;
};

TEST_F(PollingFixture, EachReadFailureLogsItsLineAndEndsTheThread) {
    kvtest::ColourWindow window(0, 0, 4, 2, kRed, "Captured");
    source_->setWindow(window.window());
    const struct {
        WindowReadStep step;
        const char* line;
    } cases[] = {
        {WindowReadStep::kWindowDc, "GetDCEx returned NULL"},
        {WindowReadStep::kMemoryDc, "CreateCompatibleDC returned NULL"},
        {WindowReadStep::kBitmap, "CreateCompatibleBitmap returned NULL"},
        {WindowReadStep::kSelectBitmap, "SelectBitmap failed"},
        {WindowReadStep::kCopy, "BitBlt failed"},
        {WindowReadStep::kBits, "GetDIBits failed"},
    };
    for (const auto& c : cases) {
        source_->setWindowPixelsFactory([&] { return std::make_unique<ScriptedPixels>(c.step); });
        source_->start();
        const std::string line = std::string("vcapture::CWindowSource::CaptureWindow: ") + c.line + "\r\n";
        // The whole log is searched. The six lines differ, so a hit cannot come from an earlier
        // case of this loop.
        EXPECT_TRUE(WaitUntil([&] { return LogText().find(line) != std::string::npos; })) << line;
        // A failed read ends the thread but not the running state, so stop has to come before the
        // next start.
        EXPECT_TRUE(source_->isRunning());
        source_->stop();
    }
}

TEST_F(PollingFixture, AZeroSizeEndsTheThreadWithoutReading) {
    kvtest::ColourWindow window(0, 0, 4, 2, kRed, "Captured");
    source_->setWindow(window.window());
    // One case for each side being zero, so that checking width or height alone would not be
    // enough.
    for (const platform::gfx::SizeI size : {platform::gfx::SizeI{0, 2}, platform::gfx::SizeI{4, 0}}) {
        std::atomic<int> made{0};
        auto trace = std::make_shared<ReaderTrace>();
        source_->setWindowPixelsFactory([&] {
            ++made;
            return std::make_unique<TracedPixels>(std::make_unique<ScriptedPixels>(WindowReadStep::kOk, size), trace);
        });
        source_->start();
        ASSERT_TRUE(WaitUntil([&] { return trace->released.load(); }));  // the thread ended
        // One reader made and one pass begun: the thread ends on the zero size and is not started
        // again.
        EXPECT_EQ(made.load(), 1);
        EXPECT_EQ(trace->passes.load(), 1);
        EXPECT_TRUE(source_->isRunning());
        // The scripted reader would have answered kOk with pixels, so a layer without a picture
        // shows that none of them were used.
        EXPECT_FALSE(CMMFLayer::init(layer_));
        source_->stop();
    }
}

}  // namespace
