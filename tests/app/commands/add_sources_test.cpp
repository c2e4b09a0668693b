// Adding webcams, monitors and windows with the real sources: webcams on scripted V4L2 devices,
// monitors and windows on a private Xvfb; where each layer lands on the canvas.
#include <linux/videodev2.h>

#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/windows.h"
#include "tests/platform/camera/camera_test_support.h"
#include "tests/tools/private_x_server.h"
#include "video/compositor/layer.h"
#include "video/sources/source_kinds.h"
#include "tests/tools/wait_for.h"

using namespace kestrava;
using kvtest::Mode;

namespace {

// Made before the application object and gone after it: its sources use both.
struct Services {
    Services() { vcapture::RegisterSourceKinds(); }
    kvtest::PrivateXServer server{1280, 720};
    kvtest::CameraRig cameras;
};

struct AddSourcesFixture : Services, kvtest::AppFixture {
    AddSourcesFixture() { logStart = kvtest::LogText().size(); }

    void CanvasSize(int32_t width, int32_t height) { Canvas().setSize({width, height}); }
    vcapture::ICaptureSource* Source(int32_t index) { return ActiveContext().getSources()->at(index); }
    int32_t SourceCount() { return ActiveContext().getSources()->size(); }
    std::pair<vcapture::LayerSize, vcapture::LayerPoint> Placed(int32_t index) {
        vcapture::CMMFLayer* layer = Source(index)->getLayer();
        return {layer->getSize(), layer->getPosition()};
    }
    void AddCamera(const std::string& path, const std::string& card) {
        cameras.Add(path, card, {Mode(V4L2_PIX_FMT_YUYV, 640, 480)});
    }
    WebcamInfo Webcam(const std::string& id, int32_t width, int32_t height) {
        WebcamInfo request;
        request.name = "Cam";
        request.deviceId = id;
        request.devicePath = "/dev/video" + id;
        request.width = width;
        request.height = height;
        request.frameRate = 30.0f;
        return request;
    }

    size_t logStart = 0;
};

TEST_F(AddSourcesFixture, WebcamPlacement) {
    ASSERT_TRUE(server.Ok());
    AddCamera("/dev/video0", "Cam");
    struct Case {
        const char* name;
        int32_t canvasWidth, canvasHeight;
        bool otherLayer;
        vcapture::LayerSize size;
        vcapture::LayerPoint position;
    } const cases[] = {
        {"only layer", 1920, 1080, false, {1440, 1080}, {240, 0}},
        {"with another layer", 1920, 1080, true, {1280, 960}, {320, 0}},
        {"small canvas", 640, 360, true, {480, 360}, {80, 0}},
    };
    for (const Case& c : cases) {
        ActiveContext().getSources()->clear();
        CanvasSize(c.canvasWidth, c.canvasHeight);
        if (c.otherLayer) {
            SourceDesc screen;
            screen.kind = kSourceMonitor;
            ASSERT_EQ(Action(ACTION_ADD_MONITOR, &screen), 0);
        }
        WebcamInfo request = Webcam("0", 640, 480);
        EXPECT_EQ(Action(ACTION_ADD_WEBCAM, &request), 0);
        ASSERT_EQ(SourceCount(), c.otherLayer ? 2 : 1) << c.name;
        vcapture::ICaptureSource* webcam = Source(SourceCount() - 1);
        EXPECT_STREQ(webcam->getId(), "0") << c.name;
        EXPECT_TRUE(webcam->isRunning()) << c.name;
        const auto [size, position] = Placed(SourceCount() - 1);
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_TRUE(position == c.position) << c.name << ": " << position.x << "," << position.y;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AddSourcesFixture, DeferredWebcamIsPlacedButNotStarted) {
    AddCamera("/dev/video0", "Cam");
    CanvasSize(1920, 1080);
    WebcamInfo request = Webcam("0", 640, 480);
    request.deferred = 1;
    Action(ACTION_ADD_WEBCAM, &request);
    ASSERT_EQ(SourceCount(), 1);
    EXPECT_FALSE(Source(0)->isRunning());
    EXPECT_EQ(Placed(0).first, (vcapture::LayerSize{1440, 1080}));
}

TEST_F(AddSourcesFixture, AVanishedWebcamIsReplacedByTheFirstOne) {
    AddCamera("/dev/video0", "First");
    AddCamera("/dev/video1", "Second");
    CanvasSize(1920, 1080);
    SourceDesc screen;
    screen.kind = kSourceMonitor;
    Action(ACTION_ADD_MONITOR, &screen);
    WebcamInfo request = Webcam("7", 640, 480);
    request.name = "Gone";
    Action(ACTION_ADD_WEBCAM, &request);
    ASSERT_EQ(SourceCount(), 2);
    vcapture::ICaptureSource* webcam = Source(1);
    EXPECT_STREQ(webcam->getId(), "0");
    EXPECT_STREQ(webcam->getName(), "First");
    EXPECT_STREQ(webcam->getPath(), "/dev/video0");
    EXPECT_EQ(request.name, "First");
    EXPECT_EQ(request.width, 0) << "the list carries no capture size";
    // Placed at the default target, not divided by the missing width.
    EXPECT_EQ(Placed(1).first, (vcapture::LayerSize{1280, 720}));
    EXPECT_TRUE(Placed(1).second == (vcapture::LayerPoint{320, 0}));
}

TEST_F(AddSourcesFixture, NoWebcamAtAllAddsNothingAndShowsNothing) {
    WebcamInfo request = Webcam("0", 640, 480);
    Action(ACTION_ADD_WEBCAM, &request);
    EXPECT_EQ(SourceCount(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(kvtest::LogCount("No webcams found", logStart), 1);
}

TEST_F(AddSourcesFixture, EnumerationHidesThisSystemsCameraAndLogsOnlyOnce) {
    AddCamera("/dev/video0", "Cam A");
    AddCamera("/dev/video1", "Kestrava Video Driver");
    cameras.Add("/dev/video2", "Silent", {});
    std::vector<WebcamInfo> list;
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(Command(CMD_ENUM_WEBCAMS, &list), 1);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "Cam A");
        EXPECT_EQ(list[0].deviceId, "0");
        EXPECT_EQ(list[0].devicePath, "/dev/video0");
        EXPECT_EQ(list[0].width, 0);
        ASSERT_EQ(list[0].capabilities.size(), 1u);
        EXPECT_EQ(list[0].capabilities[0].width, 640);
    }
    EXPECT_EQ(kvtest::LogCount("Enumerating webcams", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("  0: Cam A {/dev/video0}", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("Kestrava Video Driver {", logStart), 0);
}

TEST_F(AddSourcesFixture, AWindowIsFittedAndCentredAndAddingItMarksNothing) {
    ASSERT_TRUE(server.Ok());
    kvtest::ColourWindow window(0, 0, 800, 600, 0xFF0000, "Captured");
    CanvasSize(1280, 720);
    SourceDesc request;
    request.kind = kSourceWindow;
    request.name = "My window";
    request.handle = window.window();
    Action(ACTION_ADD_WINDOW, &request);
    ASSERT_EQ(SourceCount(), 1);
    EXPECT_EQ(Source(0)->getType(), 4);
    EXPECT_STREQ(Source(0)->getName(), "My window");
    EXPECT_EQ(request.id, Source(0)->getId());
    EXPECT_TRUE(Source(0)->isRunning());
    EXPECT_EQ(Placed(0).first, (vcapture::LayerSize{960, 720}));
    EXPECT_TRUE(Placed(0).second == (vcapture::LayerPoint{160, 0}));
    EXPECT_FALSE(Project().changed);

    // A given id is kept.
    SourceDesc again = request;
    again.id = "my-id";
    Action(ACTION_ADD_WINDOW, &again);
    ASSERT_EQ(SourceCount(), 2);
    EXPECT_STREQ(Source(1)->getId(), "my-id");
}

TEST_F(AddSourcesFixture, AClosedWindowOrAWrongKindAddsNothingWithoutABox) {
    ASSERT_TRUE(server.Ok());
    // Made first: a client connecting later could be given the closed window's id again.
    kvtest::ColourWindow open(0, 0, 100, 100, 0xFF0000, "Open");
    uint64_t closed = 0;
    {
        kvtest::ColourWindow window(0, 0, 100, 100, 0xFF0000, "Gone");
        closed = window.window();
    }
    SourceDesc gone;
    gone.kind = kSourceWindow;
    gone.handle = closed;
    SourceDesc wrongKind;
    wrongKind.kind = kSourceMonitor;
    wrongKind.handle = open.window();
    SourceDesc none;
    none.kind = kSourceWindow;
    for (SourceDesc* request : {&gone, &wrongKind, &none}) Action(ACTION_ADD_WINDOW, request);
    EXPECT_EQ(SourceCount(), 0);
    EXPECT_EQ(kvtest::LogCount("Couldn't add source: non existing window", logStart), 3);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AddSourcesFixture, AMinimisedWindowIsShownBeforeCapture) {
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(server.StartWindowManager());
    kvtest::ColourWindow window(0, 0, 320, 240, 0x00FF00, "Minimised");
    platform::x11::Connection x;
    const auto minimised = [&] {
        const auto facts = platform::x11::ReadWindowFacts(x, window.window());
        return facts && facts->minimised;
    };
    const std::string id = std::to_string(window.window());
    // The window manager may not take the first request: it is asked again until it does.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        if (minimised()) return true;
        kvtest::PrivateXServer::Run("xdotool windowminimize " + id + " >/dev/null 2>&1");
        return false;
    }, std::chrono::seconds(5), std::chrono::milliseconds(50)));
    SourceDesc request;
    request.kind = kSourceWindow;
    request.handle = window.window();
    Action(ACTION_ADD_WINDOW, &request);
    ASSERT_EQ(SourceCount(), 1);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !minimised(); }, std::chrono::seconds(4), std::chrono::milliseconds(20)));
}

TEST_F(AddSourcesFixture, MonitorPlacementAndAnUnpluggedMonitor) {
    ASSERT_TRUE(server.Ok());
    platform::x11::Connection x;
    const auto monitors = platform::x11::ListMonitors(x);
    ASSERT_FALSE(monitors.empty());
    CanvasSize(1000, 1000);
    SourceDesc request;
    request.kind = kSourceMonitor;
    request.handle = monitors[0].id;
    Action(ACTION_ADD_MONITOR, &request);
    ASSERT_EQ(SourceCount(), 1);
    EXPECT_EQ(Source(0)->getType(), 5);
    EXPECT_TRUE(Source(0)->isRunning());
    EXPECT_EQ(Placed(0).first, (vcapture::LayerSize{1000, 562}));
    EXPECT_TRUE(Placed(0).second == (vcapture::LayerPoint{0, 219}));
    EXPECT_TRUE(Project().changed);

    SourceDesc unplugged;
    unplugged.kind = kSourceMonitor;
    unplugged.handle = monitors[0].id + 12345;
    Action(ACTION_ADD_MONITOR, &unplugged);
    EXPECT_EQ(SourceCount(), 1);
    EXPECT_EQ(kvtest::LogCount("Couldn't add source: monitor not found", logStart), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
