// An image layer's frame dragged with the X server's pointer over the main window's live preview,
// at 100 % and 150 %: a real canvas composes the layer, FakeCore's layer-geometry command moves
// it there, and the layer is seen at its new place through the frame's see-through pixels. The
// pictures before and after are kept with the test output.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "base/fit_inside.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/fake_scene.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/wait_for.h"
#include "tests/tools/x_input.h"
#include "tests/view/mainwindow/live_preview.h"
#include "tests/view/mainwindow/solid_layer_scene.h"
#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/frame_window.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;

constexpr int kCanvasWidth = kvtest::kSceneCanvasWidth;
constexpr int kCanvasHeight = kvtest::kSceneCanvasHeight;
constexpr uint32_t kLayerRgb = kvtest::kSceneLayerRgb;

bool NearLayer(uint32_t rgb) {
    const auto near = [](uint32_t a, uint32_t b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= 6; };
    return near(rgb >> 16, kLayerRgb >> 16) && near((rgb >> 8) & 0xFF, (kLayerRgb >> 8) & 0xFF) &&
           near(rgb & 0xFF, kLayerRgb & 0xFF);
}

TEST(LayerFramesOnScreen, DraggingAnImageLayersFrameMovesTheLayerOnTheLivePreview) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int saved = ui::g_dpiScale;
    for (const int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        pui::ScriptedMessageBox boxes;
        kvtest::SolidLayerScene canvas(200, 150, 320, 180);
        ui::CView view;
        ui::g_view = &view;
        kvtest::FakeCore core(view);
        kvtest::FakeScene scene(core);
        SourceDesc image = kvtest::SceneLayer("img", 0, kSourceImages);
        image.x = 200, image.y = 150, image.width = 320, image.height = 180;
        image.visible = true;
        scene.SetVideo({image});
        scene.SetCanvas({kCanvasWidth, kCanvasHeight});
        std::atomic<int> moves{0};
        core.OnCommand<SourceDesc>(CMD_SET_LAYER_GEOMETRY, [&](SourceDesc& layer) {
            canvas.Place(layer.x, layer.y, layer.width, layer.height);
            ++moves;
            return 1;
        });
        const kvtest::LivePreview live = kvtest::StartLivePreview(
            view, core, scale, kCanvasWidth, [&](pui::WindowHandle window) { canvas.Attach(window); });
        const pui::Rect area = live.area;
        ASSERT_GT(area.width, 0);
        auto& main = *live.main;
        const pui::Point previewOrigin = live.origin;
        const double k = live.k;
        // The row selected: its frame shows over the layer.
        ui::IFrameWindow* frame = nullptr;
        pui::RunOnGuiThread([&] {
            main.CanvasPanel().Preview().AttachActiveScene();
            main.LayerBar().RefreshLists();
            ui::CLayerListItem& row = *main.LayerBar().MediaGroup().List().Rows().at(0);
            row.SetSelected(true);
            frame = row.GetFrame();
        });
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(dynamic_cast<ui::CFrameWindow*>(frame), nullptr) << "a real media frame";
        // Screen points (main-window picture points) of a canvas point.
        const auto onScreen = [&](int x, int y) {
            return pui::Point{previewOrigin.x + static_cast<int>(x * k), previewOrigin.y + static_cast<int>(y * k)};
        };
        const auto inPicture = [&](pui::Point p) { return pui::Point{p.x - area.x, p.y - area.y}; };
        const pui::Point oldCentre = onScreen(200 + 160, 150 + 90);
        const QImage before = kvtest::GrabScreenWhen(area, [&](const QImage& p) {
            canvas.Feed();
            const pui::Point at = inPicture(oldCentre);
            return NearLayer(kvtest::PixelRgb(p, at.x, at.y));
        });
        const auto keptBefore = kvtest::KeepPng(before, "layer_frame_drag_before_" + std::to_string(scale));
        const pui::Point at = inPicture(oldCentre);
        ASSERT_TRUE(NearLayer(kvtest::PixelRgb(before, at.x, at.y))) << keptBefore;

        // Press inside the layer (away from the handles), drag 300 x 200 canvas pixels in steps.
        const pui::Point press = onScreen(200 + 100, 150 + 60);
        const pui::Point target = onScreen(200 + 100 + 300, 150 + 60 + 200);
        kvtest::XInput({"mousemove", std::to_string(press.x), std::to_string(press.y), "mousedown", "1"});
        for (int step = 1; step <= 6; ++step) {
            const int x = press.x + (target.x - press.x) * step / 6;
            const int y = press.y + (target.y - press.y) * step / 6;
            kvtest::XInput({"mousemove", std::to_string(x), std::to_string(y)});
        }
        kvtest::XInput({"mouseup", "1"});

        // The layer follows the frame: its colour inside the frame's layer rectangle near each
        // corner and at its centre (seen through the frame), not beside its left and top edges,
        // nor at the old centre.
        // The X server hands the pointer's steps over in their order; the release ends them.
        ui::FrameGeometry g;
        const auto released = [&] {
            bool done = false;
            pui::RunOnGuiThread([&] {
                auto* media = static_cast<ui::CFrameWindow*>(frame);
                g = media->Geometry();
                done = media->Zone() == ui::frame::kZoneNone && pui::GetCapture() == pui::kNoWindow &&
                       std::abs(g.x / k - 500) <= 3;
            });
            return done;
        };
        EXPECT_TRUE(kvtest::WaitUntil(released));
        const auto preview = [&](int x, int y) {
            return inPicture({previewOrigin.x + x, previewOrigin.y + y});
        };
        // Clear of the frame's handles, which lie on the layer's corners.
        const int in = 30;
        const std::vector<pui::Point> inside{preview(g.x + in, g.y + in), preview(g.x + g.width - in, g.y + in),
                                             preview(g.x + in, g.y + g.height - in),
                                             preview(g.x + g.width - in, g.y + g.height - in),
                                             preview(g.x + g.width / 2, g.y + g.height / 2)};
        const std::vector<pui::Point> outside{preview(g.x - 20, g.y + g.height / 2),
                                              preview(g.x + g.width / 2, g.y - 20), inPicture(oldCentre)};
        const auto followed = [&](const QImage& p) {
            for (const pui::Point q : inside)
                if (!NearLayer(kvtest::PixelRgb(p, q.x, q.y))) return false;
            for (const pui::Point q : outside)
                if (NearLayer(kvtest::PixelRgb(p, q.x, q.y))) return false;
            return true;
        };
        const QImage after = kvtest::GrabScreenWhen(area, [&](const QImage& p) {
            canvas.Feed();
            return followed(p);
        });
        const auto keptAfter = kvtest::KeepPng(after, "layer_frame_drag_after_" + std::to_string(scale));
        EXPECT_TRUE(followed(after)) << keptAfter;
        // Moved by the drag, give or take the preview's rounding.
        EXPECT_NEAR(g.x / k, 500, 3);
        EXPECT_NEAR(g.y / k, 350, 3);
        EXPECT_GT(moves.load(), 0);
        view.StopUiThread();
        ui::g_view = nullptr;
        ui::g_dpiScale = saved;
    }
}

}  // namespace
