/*
 * Dims the main window with a translucent child window that lasts from Show(true) to Show(false).
 * The object outlives that window, so it can be shown again and then makes a new one.
 */
#include "view/curtain_window.h"

#include "base/protocol/private_messages.h"
#include "platform/ui/window.h"
#include "view/draw.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kBlackColorId = 2;
constexpr uint8_t kCurtainAlpha = 127;

}  // namespace

CCurtainWindow::CCurtainWindow() = default;

CCurtainWindow::~CCurtainWindow() = default;

void CCurtainWindow::Show(bool show) {
    const WindowHandle main = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    if (main == pui::kNoWindow) return;
    if (show) {
        // The main window's own rectangle in its client coordinates: the whole client area.
        const auto client = pui::GetClientRect(main);
        const WindowRect rect{0, 0, client ? client->width : 0, client ? client->height : 0};
        // A repeated show keeps the window, fits it to the current client size and raises it
        // again.
        if (window_ == pui::kNoWindow)
            CreateInRect(main, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &rect, "", 0);
        else
            SetWindowRect(rect);
        if (window_ != pui::kNoWindow) {
            backgroundColorId_ = kBlackColorId;
            highlightColorId_ = kBlackColorId;
            pui::SetLayeredAlpha(window_, kCurtainAlpha);
            pui::RaiseWindow(window_);
            pui::ShowWindow(window_, true);
        }
    } else {
        if (window_ != pui::kNoWindow) {
            // The member is cleared and the target detached before the destruction, so nothing
            // that runs during it finds the old handle in window_.
            const WindowHandle window = window_;
            window_ = pui::kNoWindow;
            pui::SetWindowTarget(window, nullptr);
            pui::DestroyWindow(window);
        }
        // Posted even when no curtain was up, and handled only after this call, when the window is
        // gone.
        pui::PostMessage(main, WM_REATTACH_PREVIEW, 0, 0);
    }
    pui::InvalidateWindow(main);
    pui::UpdateWindow(main);
}

void CCurtainWindow::OnPaint(WindowHandle) { CPaintScope paint(*this); }

}  // namespace ui
