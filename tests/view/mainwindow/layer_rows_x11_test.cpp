// The layer bar with image, text, webcam and video rows and two audio rows (one muted), a row's
// menu open, as the X server shows it at 100 % and 150 %; the pictures are kept for review.
#include <gtest/gtest.h>

#include <QCursor>

#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/fake_scene.h"
#include "tests/tools/screenshot.h"
#include "view/mainwindow/app_wnd.h"

namespace {

namespace pui = platform::ui;
using kvtest::SceneAudio;
using kvtest::SceneLayer;

// Runs the application window against a scripted core and scene, one round per scale, and checks
// by pixel colour that a row's menu has come up on the screen. The scene is filled before the UI
// thread starts; the test then waits for the window to show, opens the menu on the GUI thread and
// grabs the window's part of the screen. Results come back from the GUI thread in locals captured
// by reference. The rounds share the globals g_view and g_dpiScale, reset at the end of a round.
TEST(LayerRowsOnScreen, RowsAndAnOpenRowMenuAt100And150Percent) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int saved = ui::g_dpiScale;
    for (const int scale : {100, 150}) {
        pui::ScriptedMessageBox boxes;
        ui::CView view;
        kvtest::FakeCore core(view);
        kvtest::FakeScene scene(core);
        SourceDesc text = SceneLayer("t", 1, kSourceText);
        text.name = "Breaking news from the studio";
        scene.SetVideo({SceneLayer("img", 0, kSourceImages), text, SceneLayer("cam", 2, kSourceWebcam),
                        SceneLayer("vid", 3, kSourceMediaFile)});
        scene.SetEffects("img", {kvtest::LayerEffect("Mirror", true), kvtest::LayerEffect("Flip", false)});
        scene.SetAudio({SceneAudio("mic", 0, kSourceMicrophone), SceneAudio("vid", 1, kSourceMediaAudio)});
        scene.SetTrack(0, {0.7f, -1.0f});
        scene.SetTrack(1, {0.0f, 0.4f});
        // The global points at a local of this round, so it is set before the UI thread starts and
        // cleared after that thread has stopped.
        ui::g_view = &view;
        view.SetMainWindowFactory({[scale] {
                                       // Set before the window is constructed, so that sizes
                                       // worked out from the scale during construction use this
                                       // round's value.
                                       ui::g_dpiScale = scale;
                                       return std::make_unique<ui::CAppWnd>();
                                   },
                                   [](ui::CWindow& window) { return static_cast<ui::CAppWnd&>(window).Create(); }});
        ASSERT_TRUE(view.StartUiThread());
        std::optional<pui::Rect> area;
        // An invisible window leaves area empty and costs one of the 300 tries; the first visible
        // one fills it and ends the loop.
        for (int i = 0; i < 300 && !area; ++i) {
            pui::RunOnGuiThread([&] {
                if (!pui::IsWindowVisible(view.GetMainWindowHandle())) return;
                area = pui::GetWindowBounds(view.GetMainWindowHandle());
                pui::RaiseWindow(view.GetMainWindowHandle());
            });
        }
        ASSERT_TRUE(area) << scale;
        auto& main = static_cast<ui::CAppWnd&>(*view.GetMainWindow());
        pui::Point inMenu;
        pui::RunOnGuiThread([&] {
            main.LayerBar().RefreshLists();
            ui::CLayerListItem& row = *main.LayerBar().MediaGroup().List().Rows().at(0);
            // The pointer on the row's menu button, where a user opens the menu from.
            const ui::CButton& button = *row.Controls().at(0);
            const pui::Point at = ui::ClientPointToScreen(button.Handle(), 4, 4);
            QCursor::setPos(at.x, at.y);
            ui::SendCommand(row.Handle(), ui::kCmdLayerMenu, 0, button.Handle());
            const auto menu = pui::GetWindowBounds(row.Menu().Handle()).value_or(pui::Rect{});
            // Relative to the window's corner, because the picture covers just that area. A menu
            // at (300, 200) of 160 x 120 in a window at (100, 50) gives (280, 266), 4 pixels above
            // the menu's bottom edge.
            inMenu = {menu.x - area->x + menu.width / 2, menu.y - area->y + menu.height - 4};
        });
        const QImage picture = kvtest::GrabScreenWhen(*area, [&](const QImage& p) {
            return kvtest::PixelRgb(p, p.width() - 20, 200) == 0x1E1E1E &&
                   kvtest::PixelRgb(p, inMenu.x, inMenu.y) != 0x1E1E1E;
        });
        // Kept before the check below, so a failing run still leaves its picture to look at.
        kvtest::KeepPng(picture, "layer_rows_menu_" + std::to_string(scale));
        EXPECT_NE(kvtest::PixelRgb(picture, inMenu.x, inMenu.y), 0x1E1E1Eu) << scale;
        view.StopUiThread();
        ui::g_view = nullptr;
        ui::g_dpiScale = saved;
    }
}

}  // namespace
