// The add-webcam dialog on the X server with the real core behind its camera requests: the
// core lists a scripted V4L2 camera, renders its preview into the tile's video window from its
// own webcam source, and adds the chosen camera to the scene; the picture is kept with the test
// output. The rest of the main window's requests go to FakeCore.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include "base/protocol/codes.h"
#include "platform/ui/gui_thread.h"
#include "tests/app/commands/app_fixture.h"
#include "tests/platform/camera/camera_test_support.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "video/compositor/capture_source.h"
#include "video/sources/source_kinds.h"
#include "view/dialogs/add_camera_dialog.h"
#include "view/mainwindow/add_camera_flows.h"
#include "view/mainwindow/app_wnd.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;

// Made before the application object and gone after it: its sources use both.
struct Cameras {
    Cameras() { vcapture::RegisterSourceKinds(); }
    kvtest::CameraRig rig;
};

struct LiveTileTest : Cameras, kvtest::AppFixture {};

// Near the red the camera sends, after YCbCr to RGB and scaling.
bool Reddish(uint32_t rgb) { return (rgb >> 16 & 0xFF) > 200 && (rgb >> 8 & 0xFF) < 40 && (rgb & 0xFF) < 40; }

TEST_F(LiveTileTest, TheTileShowsTheCamerasFramesAndTheChosenCameraJoinsTheScene) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int savedScale = ui::g_dpiScale;
    auto camera = rig.Add("/dev/video0", "Desk Cam",
                          {kvtest::Mode(V4L2_PIX_FMT_YUYV, 640, 480), kvtest::Mode(V4L2_PIX_FMT_YUYV, 1280, 720)});

    ui::CView uiView;
    ui::g_view = &uiView;
    kvtest::FakeCore uiCore(uiView);
    // The camera requests go on to the real core.
    for (const uint32_t code : {CMD_ENUM_WEBCAMS, CMD_LIST_SCENE_WEBCAMS})
        uiCore.OnCommand<std::vector<WebcamInfo>>(code, [this, code](auto& list) { return Command(code, &list); });
    for (const uint32_t code : {CMD_START_SOURCE_PREVIEW, CMD_STOP_SOURCE_PREVIEW})
        uiCore.OnCommand<SourcePreviewDesc>(code, [this, code](auto& preview) { return Command(code, &preview); });
    uiCore.OnAction<WebcamInfo>(ACTION_ADD_WEBCAM, [this](WebcamInfo& chosen) { return Action(ACTION_ADD_WEBCAM, &chosen); });
    uiView.SetMainWindowFactory({[] {
                                     ui::g_dpiScale = 100;
                                     return std::make_unique<ui::CAppWnd>();
                                 },
                                 [](ui::CWindow& window) { return static_cast<ui::CAppWnd&>(window).Create(); }});
    ASSERT_TRUE(uiView.StartUiThread());
    bool shown = false;
    for (int i = 0; i < 300 && !shown; ++i)
        pui::RunOnGuiThread([&] { shown = pui::IsWindowVisible(uiView.GetMainWindowHandle()); });
    ASSERT_TRUE(shown);

    // The layer bar's web-camera flow, waiting in its dialog.
    auto& main = static_cast<ui::CAppWnd&>(*uiView.GetMainWindow());
    pui::PostToGuiThread([&main] { ui::AddWebcam(main.LayerBar()); });
    kvtest::FlushGuiQueue();
    ui::CDlgAddCamera* dialog = nullptr;
    pui::Rect area{};
    pui::Rect video{};
    pui::RunOnGuiThread([&] {
        dialog = dynamic_cast<ui::CDlgAddCamera*>(ui::CDialog::InnermostModal());
        if (!dialog || dialog->Tiles().size() != 1) return;
        pui::RaiseWindow(dialog->Handle());
        area = pui::GetWindowBounds(dialog->Handle()).value_or(pui::Rect{});
        const auto handle = dialog->Tiles()[0]->VideoWindow().Handle();
        const pui::Point origin = ui::ClientPointToScreen(handle, 0, 0);
        const auto client = pui::GetClientRect(handle).value_or(pui::Rect{});
        video = {origin.x - area.x, origin.y - area.y, client.width, client.height};
    });
    ASSERT_NE(dialog, nullptr);
    ASSERT_GT(video.width, 0);
    EXPECT_TRUE(camera->Streaming());

    const auto probes = [&](const QImage& picture) {
        int red = 0;
        for (int x : {video.x + 4, video.x + video.width / 2, video.x + video.width - 5})
            for (int y : {video.y + 4, video.y + video.height / 2, video.y + video.height - 5})
                red += Reddish(kvtest::PixelRgb(picture, x, y));
        return red;
    };
    const QImage live = kvtest::GrabScreenWhen(area, [&](const QImage& picture) {
        while (camera->FramesQueued() < 2) camera->QueueFrame(kvtest::Yuy2Frame(640, 480, kvtest::kRed));
        return probes(picture) == 9;
    });
    const auto kept = kvtest::KeepPng(live, "add_camera_live_tile");
    EXPECT_EQ(probes(live), 9) << kept;
    // Below the video the tile's own colour and the camera's lists show.
    EXPECT_FALSE(Reddish(kvtest::PixelRgb(live, video.x + 4, video.y + video.height + 8)));

    // "Add camera": the preview stops and releases the device, the scene gets the camera.
    pui::RunOnGuiThread([&] { kvtest::MouseClick(dialog->Tiles()[0]->AddButton().Handle(), {8, 8}); });
    bool open = true;
    for (int i = 0; i < 300 && open; ++i) {
        kvtest::FlushGuiQueue();
        pui::RunOnGuiThread([&] { open = ui::CDialog::InnermostModal() != nullptr; });
    }
    ASSERT_FALSE(open);
    ASSERT_EQ(ActiveContext().getSources()->size(), 1);
    vcapture::ICaptureSource* added = ActiveContext().getSources()->at(0);
    EXPECT_EQ(added->getType(), 1);
    EXPECT_STREQ(added->getId(), "0");
    // The preview let go of the camera before the dialog ended, so the scene's source set it to
    // the tile's default size when it started.
    EXPECT_TRUE(camera->Streaming());
    EXPECT_EQ(camera->Width(), 1280u);
    EXPECT_EQ(camera->Height(), 720u);

    uiView.StopUiThread();
    ui::g_view = nullptr;
    ui::g_dpiScale = savedScale;
}

}  // namespace
