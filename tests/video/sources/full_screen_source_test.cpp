// The monitor source on a private Xvfb: a 1280 x 720 primary monitor and a 640 x 480 monitor
// without an output right of it, each showing a window painted in a known colour. Pictures are
// read back the way the canvas draws them: through the layer.
#include <gtest/gtest.h>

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
#include "video/sources/full_screen_source.h"
#include "video/sources/source_kinds.h"
// After gtest and our headers: Xlib's macros (None, Bool) would break them.
#include "tests/tools/private_x_server.h"
#include "tests/tools/wait_for.h"

using vcapture::CFullScreenSource;
using vcapture::CMMFLayer;
using vcapture::LayerSize;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
// No colour: a point outside the picture read back.
constexpr uint32_t kOutside = 0xFFFFFFFF;

using kvtest::LogText;
using kvtest::WaitUntil;

class ScreenSourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Ok());
        ASSERT_EQ(server_.Run("xrandr --setmonitor '*KVMAIN' 1280/339x720/191+0+0 screen"), 0);
        ASSERT_EQ(server_.Run("xrandr --setmonitor KVRIGHT 640/169x480/127+1280+0 none"), 0);
        layer_.setKind(vcapture::kKindScreen);
    }

    // One canvas pass at the layer's native size, as the compositor draws it.
    platform::gfx::Surface& Pass() {
        CMMFLayer::init(&layer_);
        const LayerSize size = layer_.getNativeSize();
        layer_.setSize(size);
        target_.Resize(std::max(size.width, 1), std::max(size.height, 1));
        platform::gfx::Clear(target_.View(), 0xFF000000);
        if (layer_.isInitialised()) CMMFLayer::draw(&layer_, target_.View());
        return target_;
    }
    // What the pass shows at (x, y); kOutside where the pass does not reach, as before the
    // capture has handed over its first picture (the pass is then a single pixel).
    uint32_t Shown(int x, int y) {
        const platform::gfx::Surface& pass = Pass();
        if (x >= pass.Width() || y >= pass.Height()) return kOutside;
        uint32_t v;
        std::memcpy(&v, pass.Row(y) + 4 * x, 4);
        return v & 0xFFFFFF;
    }
    bool Shows(int x, int y, uint32_t rgb) {
        return WaitUntil([&] { return Shown(x, y) == rgb; });
    }
    uint64_t MonitorId(const char* name) {
        Display* display = XOpenDisplay(nullptr);
        const uint64_t id = XInternAtom(display, name, True);
        XCloseDisplay(display);
        return id;
    }

    kvtest::PrivateXServer server_{1920, 720};
    kvtest::ColourWindow onMain_{10, 10, 100, 100, kRed};
    kvtest::ColourWindow onRight_{1300, 20, 200, 100, kGreen};
    CMMFLayer layer_{nullptr};
    CFullScreenSource source_{layer_};
    platform::gfx::Surface target_;
};

TEST_F(ScreenSourceFixture, WithoutAMonitorCapturesThePrimaryAtItsSize) {
    EXPECT_STREQ(source_.getName(), "Screen Capture");
    EXPECT_EQ(source_.getType(), 5);
    source_.start();
    ASSERT_TRUE(source_.isRunning());
    EXPECT_EQ(source_.getSize()->width, 1280);
    EXPECT_EQ(source_.getSize()->height, 720);
    ASSERT_TRUE(Shows(50, 50, kRed));
    EXPECT_EQ(layer_.getNativeSize(), (LayerSize{1280, 720}));
    EXPECT_EQ(Shown(200, 200), 0u);
}

TEST_F(ScreenSourceFixture, AMonitorRightOfThePrimaryGivesItsOwnSizeAndContent) {
    source_.setMonitor(MonitorId("KVRIGHT"));
    source_.start();
    EXPECT_EQ(source_.getSize()->width, 640);
    EXPECT_EQ(source_.getSize()->height, 480);
    ASSERT_TRUE(Shows(20 + 100, 20 + 50, kGreen));
    EXPECT_EQ(layer_.getNativeSize(), (LayerSize{640, 480}));
    EXPECT_EQ(Shown(5, 5), 0u);
}

TEST_F(ScreenSourceFixture, AnUnknownMonitorCapturesThePrimary) {
    source_.setMonitor(MonitorId("KVMAIN") + 12345);
    source_.start();
    EXPECT_EQ(source_.getSize()->width, 1280);
    ASSERT_TRUE(Shows(50, 50, kRed));
}

TEST_F(ScreenSourceFixture, WithoutAPrimaryMonitorAnUnknownOrNoMonitorCapturesTheWholeScreen) {
    ASSERT_EQ(server_.Run("xrandr --delmonitor KVMAIN"), 0);
    ASSERT_EQ(server_.Run("xrandr --setmonitor KVMAIN 1280/339x720/191+0+0 screen"), 0);
    for (const uint64_t monitor : {MonitorId("KVMAIN") + 12345, uint64_t(0)}) {
        SCOPED_TRACE(monitor);
        source_.setMonitor(monitor);
        source_.start();
        EXPECT_EQ(source_.getSize()->width, 1920);
        EXPECT_EQ(source_.getSize()->height, 720);
        EXPECT_TRUE(Shows(1300 + 100, 20 + 50, kGreen));
        EXPECT_TRUE(Shows(50, 50, kRed));
        source_.stop();
    }
}

TEST_F(ScreenSourceFixture, PausingStopsWithinASecondKeepingTheLastImageAndResumingCapturesAgain) {
    source_.start();
    ASSERT_TRUE(Shows(50, 50, kRed));
    const auto before = Clock::now();
    source_.setPaused(true);
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_FALSE(source_.isRunning());
    onMain_.Repaint(kBlue);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Shown(50, 50), kRed);
    source_.setPaused(false);
    EXPECT_TRUE(source_.isRunning());
    EXPECT_TRUE(Shows(50, 50, kBlue));
    // Leaving the scene stops it the same way; coming back captures again.
    source_.setActive(false);
    EXPECT_FALSE(source_.isRunning());
    EXPECT_FALSE(source_.isActive());
    onMain_.Repaint(kGreen);
    source_.setActive(true);
    EXPECT_TRUE(Shows(50, 50, kGreen));
}

TEST_F(ScreenSourceFixture, FollowsChangesWhileRunning) {
    source_.start();
    ASSERT_TRUE(Shows(50, 50, kRed));
    onMain_.Repaint(kBlue);
    EXPECT_TRUE(Shows(50, 50, kBlue));
}

// The pointer over a black part of the screen: any pixel of its box that is not black is drawn.
TEST_F(ScreenSourceFixture, PointerIsDrawnOnlyWhenAskedAfterStart) {
    ASSERT_EQ(server_.Run("xdotool mousemove 600 400"), 0);
    auto pointerDrawn = [&] {
        Pass();
        for (int y = 385; y < 415; ++y)
            for (int x = 585; x < 615; ++x)
                if (Shown(x, y) != 0) return true;
        return false;
    };
    source_.setShowPointer(true);  // no capture yet: no effect
    source_.start();
    ASSERT_TRUE(Shows(50, 50, kRed));
    onMain_.Repaint(kBlue);  // a further frame
    ASSERT_TRUE(Shows(50, 50, kBlue));
    EXPECT_FALSE(pointerDrawn());

    source_.setShowPointer(true);
    ASSERT_EQ(server_.Run("xdotool mousemove 601 400"), 0);
    EXPECT_TRUE(WaitUntil(pointerDrawn));
    source_.setShowPointer(false);
    onMain_.Repaint(kGreen);
    ASSERT_TRUE(Shows(50, 50, kGreen));
    EXPECT_FALSE(pointerDrawn());
}

TEST(ScreenSource, AScreenChangeEndsTheCaptureKeepingTheImageUntilRestarted) {
    kvtest::PrivateXServer server(1920, 720);
    ASSERT_TRUE(server.Ok());
    kvtest::ColourWindow window(10, 10, 100, 100, kRed);
    CMMFLayer layer(nullptr);
    layer.setKind(vcapture::kKindScreen);
    CFullScreenSource source(layer);
    source.start();
    ASSERT_TRUE(WaitUntil([&] { return CMMFLayer::init(&layer); }));
    server.Run("xrandr --fb 1900x720 2>/dev/null");
    EXPECT_TRUE(WaitUntil([] {
        return LogText().find("FAILED when try get next frame in CDuplicationManager.\r\n") != std::string::npos;
    }));
    EXPECT_TRUE(source.isRunning());
    EXPECT_TRUE(layer.isInitialised());
    source.setPaused(true);
    source.setPaused(false);
    EXPECT_EQ(source.getSize()->width, 1900);
    EXPECT_TRUE(WaitUntil([&] { return CMMFLayer::init(&layer) && layer.getNativeSize() == LayerSize{1900, 720}; }));
}

TEST(ScreenSource, AServerThatGoesAwayEndsTheCaptureNotTheProcess) {
    kvtest::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    CMMFLayer layer(nullptr);
    layer.setKind(vcapture::kKindScreen);
    CFullScreenSource source(layer);
    source.start();
    ASSERT_TRUE(WaitUntil([&] { return CMMFLayer::init(&layer); }));
    server.Stop();
    EXPECT_TRUE(WaitUntil([] {
        return LogText().find("FAILED when try get next frame in CDuplicationManager.\r\n") != std::string::npos;
    }));
    EXPECT_TRUE(layer.isInitialised());
    source.stop();
    EXPECT_FALSE(source.isRunning());
    // Without a server a start fails at once and says so. (The dead server's number may be
    // another test's server by now.)
    unsetenv("DISPLAY");
    source.start();
    EXPECT_FALSE(source.isRunning());
    EXPECT_NE(LogText().find("FAILED when InitializeDX in CDuplicatioManager.\r\n"), std::string::npos);
}

TEST(ScreenSource, TheFactorySizesTheLayerToThePrimaryMonitor) {
    kvtest::PrivateXServer server(1920, 720);
    ASSERT_TRUE(server.Ok());
    ASSERT_EQ(server.Run("xrandr --setmonitor '*KVMAIN' 1024/271x600/159+0+0 screen"), 0);
    vcapture::RegisterSourceKinds();
    auto* context = new vcapture::CVideoContext();
    vcapture::ICaptureSource* source = context->createSource(vcapture::kKindScreen);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getLayer()->getSize(), (LayerSize{1024, 600}));
    EXPECT_EQ(source->getSize()->width, 1280);  // the source's own default until it starts
    EXPECT_EQ(source->getSize()->height, 720);
    context->deleteContext();
}

}  // namespace
