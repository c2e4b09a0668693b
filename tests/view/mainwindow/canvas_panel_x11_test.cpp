// The canvas panel of the main window on the X server with the real compositor behind its
// preview: FakeCore answers ACTION_ATTACH_PREVIEW_WINDOW by binding a window renderer of a real
// canvas that holds one solid-colour layer, so the canvas thread presents into the preview's
// renderer window. The picture is kept with the test output.
#include <gtest/gtest.h>

#include "base/fit_inside.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "tests/view/mainwindow/solid_layer_scene.h"
#include "view/mainwindow/app_wnd.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;

// Taken from the scene, so that the canvas size the core reports and the colour looked for are
// those of the canvas that is really drawn.
constexpr int kCanvasWidth = kvtest::kSceneCanvasWidth;
constexpr int kCanvasHeight = kvtest::kSceneCanvasHeight;
constexpr uint32_t kLayerRgb = kvtest::kSceneLayerRgb;

TEST(CanvasPanelOnScreen, TheLayersColourShowsInThePreviewAndScenesSwitchWithoutNewWindows) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    // The scale is a global of the whole program and the factory below sets it, so it is put back
    // at the end for tests that follow.
    const int savedScale = ui::g_dpiScale;
    pui::ScriptedMessageBox boxes;
    // Declared before the view and the core and so destroyed after them: the core's handler below
    // refers to it.
    kvtest::SolidLayerScene scene;
    ui::CView view;
    ui::g_view = &view;
    kvtest::FakeCore core(view);
    core.OnCommand<SizeI>(CMD_GET_CANVAS_SIZE, [](SizeI& size) {
        size = {kCanvasWidth, kCanvasHeight};
        return 1;
    });
    core.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_SOURCES, [](std::vector<SourceDesc>& list) {
        list.emplace_back().visible = true;
        return 1;
    });
    // The point where the two halves meet: the preview hands over its renderer window, and the
    // scene binds a renderer to it.
    core.OnAction<PreviewWindowRef>(ACTION_ATTACH_PREVIEW_WINDOW, [&](PreviewWindowRef& ref) {
        scene.Attach(ref.window);
        return 0;
    });
    // The scale is set before the window is constructed, so everything laid out from the start
    // uses 100 %.
    view.SetMainWindowFactory({[] {
                                   ui::g_dpiScale = 100;
                                   return std::make_unique<ui::CAppWnd>();
                               },
                               [](ui::CWindow& window) { return static_cast<ui::CAppWnd&>(window).Create(); }});
    ASSERT_TRUE(view.StartUiThread());

    pui::Rect area{};
    pui::Rect preview{};
    // The window may not be visible yet after the start. While it is not, area keeps its zero
    // width and the loop asks again, up to 300 times; the ASSERT below catches the case where it
    // never shows.
    for (int i = 0; i < 300 && area.width == 0; ++i) {
        pui::RunOnGuiThread([&] {
            const auto main = view.GetMainWindowHandle();
            if (!pui::IsWindowVisible(main)) return;
            pui::RaiseWindow(main);
            area = pui::GetWindowBounds(main).value_or(pui::Rect{});
            const auto handle = static_cast<ui::CAppWnd*>(view.GetMainWindow())->CanvasPanel().Preview().Handle();
            const pui::Point origin = ui::ClientPointToScreen(handle, 0, 0);
            const auto client = pui::GetClientRect(handle).value_or(pui::Rect{});
            // Made relative to the window's corner, because the pictures are grabbed from area and
            // their pixel 0, 0 is that corner.
            preview = {origin.x - area.x, origin.y - area.y, client.width, client.height};
        });
    }
    ASSERT_GT(area.width, 0);
    ASSERT_GT(preview.width, 0);
    // Counts how many of nine points have the layer's colour: near both edges and in the middle,
    // each way. The outer points lie 3 pixels inside, and width - 4 is 3 before the last pixel,
    // width - 1. A picture that is shifted or too small misses some of them.
    const auto probes = [&](const QImage& p) {
        const int probeX[] = {preview.x + 3, preview.x + preview.width / 2, preview.x + preview.width - 4};
        const int probeY[] = {preview.y + 3, preview.y + preview.height / 2, preview.y + preview.height - 4};
        int matching = 0;
        for (int x : probeX)
            for (int y : probeY) matching += kvtest::PixelRgb(p, x, y) == kLayerRgb;
        return matching;
    };
    // Feeds the scene on each try, so that there is a new frame to present while the grab waits
    // for all nine points.
    const QImage live = kvtest::GrabScreenWhen(area, [&](const QImage& p) {
        scene.Feed();
        return probes(p) == 9;
    });
    const auto kept = kvtest::KeepPng(live, "canvas_panel_live_100");
    EXPECT_EQ(probes(live), 9) << kept;
    // Beside the preview the panel's own background shows.
    EXPECT_NE(kvtest::PixelRgb(live, preview.x - 10, preview.y + preview.height / 2), kLayerRgb);

    // Another scene and back: each scene keeps its renderer window, and the first shows again.
    std::string sceneId = "scene-b";
    // The source reads sceneId by reference, so changing the string between the two calls is what
    // switches the scene. The string has to live until the UI thread has stopped.
    pui::RunOnGuiThread([&] {
        auto& previewWindow = static_cast<ui::CAppWnd*>(view.GetMainWindow())->CanvasPanel().Preview();
        previewWindow.SetSceneIdSource([&] { return sceneId; });
        previewWindow.AttachActiveScene();
        sceneId = "";
        previewWindow.AttachActiveScene();
    });
    size_t renderers = 0;
    pui::RunOnGuiThread([&] {
        renderers = static_cast<ui::CAppWnd*>(view.GetMainWindow())->CanvasPanel().Preview().Renderers().size();
    });
    // Going to the other scene and back leaves two renderer windows and not three: the way back
    // finds the first one again.
    EXPECT_EQ(renderers, 2u);
    EXPECT_EQ(scene.Bound(), 2u);
    const QImage back = kvtest::GrabScreenWhen(area, [&](const QImage& p) {
        scene.Feed();
        return probes(p) == 9;
    });
    EXPECT_EQ(probes(back), 9);

    // The UI thread uses the view, so it is stopped before the global pointer is cleared and the
    // view goes out of scope.
    view.StopUiThread();
    ui::g_view = nullptr;
    ui::g_dpiScale = savedScale;
}

}  // namespace
