#pragma once
// The main window on the X server of the test run, built at a scale, with its scene preview live:
// the core's attach action scripted, the window started, raised and seen on the screen, and the
// core's preview scale answered from the preview's real width, as a real core does.
#include <array>
#include <functional>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "platform/ui/gui_thread.h"
#include "tests/tools/app_window_factory.h"
#include "tests/tools/fake_core.h"
#include "view/mainwindow/app_wnd.h"

namespace kvtest {

struct LivePreview {
    platform::ui::Rect area;           // the main window on the screen; empty when it never showed
    ui::CAppWnd* main = nullptr;
    platform::ui::WindowHandle preview = platform::ui::kNoWindow;
    platform::ui::Point origin;        // the preview's client origin on the screen
    platform::ui::Rect client;         // the preview's client size
    double k = 0;                      // preview pixels per canvas pixel
};

// `attach` binds the canvas to a preview window, as the core's attach action does.
inline LivePreview StartLivePreview(ui::CView& view, FakeCore& core, int scale, int canvasWidth,
                                    std::function<void(platform::ui::WindowHandle)> attach) {
    namespace pui = platform::ui;
    LivePreview live;
    core.OnAction<PreviewWindowRef>(kestrava::ACTION_ATTACH_PREVIEW_WINDOW, [attach](PreviewWindowRef& ref) {
        attach(ref.window);
        return 0;
    });
    view.SetMainWindowFactory(AppWindowAtScale(scale));
    if (!view.StartUiThread()) return live;
    for (int i = 0; i < 300 && live.area.width == 0; ++i) {
        pui::RunOnGuiThread([&] {
            if (!pui::IsWindowVisible(view.GetMainWindowHandle())) return;
            pui::RaiseWindow(view.GetMainWindowHandle());
            live.area = pui::GetWindowBounds(view.GetMainWindowHandle()).value_or(pui::Rect{});
        });
    }
    if (live.area.width == 0) return live;
    live.main = static_cast<ui::CAppWnd*>(view.GetMainWindow());
    pui::RunOnGuiThread([&] {
        live.preview = live.main->CanvasPanel().Preview().Handle();
        live.origin = ui::ClientPointToScreen(live.preview, 0, 0);
        live.client = pui::GetClientRect(live.preview).value_or(pui::Rect{});
        live.k = live.client.width / static_cast<double>(canvasWidth);
    });
    core.OnCommand<std::array<double, 2>>(kestrava::CMD_GET_PREVIEW_SCALE, [k = live.k](std::array<double, 2>& s) {
        s = {k, k};
        return 1;
    });
    return live;
}

}  // namespace kvtest
