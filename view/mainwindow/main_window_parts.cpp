/*
 * Finds the main window through g_view and relates its preview to the canvas the core reports: a
 * preview 960 wide for a canvas 1920 wide gives 0.5.
 */
#include "view/mainwindow/main_window_parts.h"

#include "base/fit_inside.h"
#include "base/protocol/codes.h"
#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/core_requests.h"
#include "view/view.h"

namespace ui {

CAppWnd* MainWindow() { return g_view ? dynamic_cast<CAppWnd*>(g_view->GetMainWindow()) : nullptr; }

float GetCanvasPreviewScale() {
    CAppWnd* main = MainWindow();
    if (!main) return 0.0f;
    SizeI canvas{0, 0};
    CoreCommand(kestrava::CMD_GET_CANVAS_SIZE, &canvas);
    // The size starts at zero, so a command that fills in nothing also ends here instead of in a
    // division by zero.
    if (canvas.width == 0) return 0.0f;
    const auto client = platform::ui::GetClientRect(main->CanvasPanel().Preview().Handle());
    return static_cast<float>(client ? client->width : 0) / static_cast<float>(canvas.width);
}

}  // namespace ui
