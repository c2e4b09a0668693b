// The scene bar of the main window as the X server shows it at 100 % and 150 %, with three
// scenes from FakeCore's project model: the first with a thumbnail from the fake writer, the
// second active and live (a frame presented into its live window), the third without video. The
// pictures are kept with the test output for review.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/app_window_factory.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/fake_project.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/wait_for.h"
#include "view/mainwindow/app_wnd.h"

namespace {

namespace pui = platform::ui;

// The centre of a button's picture area on the screen picture (the area's top is one margin down).
uint32_t PaneCentre(const QImage& picture, const pui::Rect& bar, int button, int scale) {
    const int x = bar.x + 60 * scale / 100;
    const int y = bar.y + button * 136 * scale / 100 + (12 + 44) * scale / 100;
    return kvtest::PixelRgb(picture, x, y);
}

TEST(SceneBarOnScreen, ThreeScenesOneLiveAt100And150Percent) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    for (const int scale : {100, 150}) {
        const int saved = ui::g_dpiScale;
        pui::ScriptedMessageBox boxes;
        ui::CView view;
        ui::g_view = &view;
        kvtest::FakeCore core(view);
        kvtest::FakeProject project(core, std::filesystem::path(testing::TempDir()) / ("scene_bar_x11_" + std::to_string(getpid()) + "_" + std::to_string(scale)));
        project.SetScenes(3, 1);
        project.SetVideo(0, true);
        project.SetVideo(1, true);
        project.Project().GetScene(2)->name = "Empty stage";
        view.SetMainWindowFactory(kvtest::AppWindowAtScale(scale));
        ASSERT_TRUE(view.StartUiThread());
        pui::Rect area{};
        pui::Rect bar{};
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            bool ready = false;
            pui::RunOnGuiThread([&] {
                auto* main = static_cast<ui::CAppWnd*>(view.GetMainWindow());
                if (!main || !pui::IsWindowVisible(main->Handle()) || main->SceneBar().Buttons().size() != 3) return;
                area = pui::GetWindowBounds(main->Handle()).value();
                bar = pui::GetWindowBounds(main->SceneBar().Handle()).value();
                pui::RaiseWindow(main->Handle());
                ready = true;
            });
            return ready;
        }));
        const QImage picture = kvtest::GrabScreenWhen(area, [&](const QImage& p) {
            return PaneCentre(p, bar, 0, scale) == kvtest::kThumbnailRgb &&
                   PaneCentre(p, bar, 1, scale) == kvtest::kLiveFrameRgb;
        });
        kvtest::KeepPng(picture, "scene_bar_" + std::to_string(scale));
        EXPECT_EQ(PaneCentre(picture, bar, 0, scale), kvtest::kThumbnailRgb) << scale;
        EXPECT_EQ(PaneCentre(picture, bar, 1, scale), kvtest::kLiveFrameRgb) << scale;
        // The third pane: the media picture on light grey (its top-left corner).
        const int x = bar.x + (12 + 1) * scale / 100 + 1;
        const int y = bar.y + 2 * 136 * scale / 100 + (12 + 1) * scale / 100 + 1;
        EXPECT_EQ(kvtest::PixelRgb(picture, x, y), 0xF5F5F5u) << scale;
        view.StopUiThread();
        ui::g_view = nullptr;
        ui::g_dpiScale = saved;
    }
}

}  // namespace
