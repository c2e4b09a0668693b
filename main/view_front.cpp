#include "main/view_front.h"

#include "platform/ui/window.h"
#include "view/mainwindow/app_wnd.h"
#include "view/view.h"

namespace kestrava {

bool CViewFront::StartUiThread() { return view_.StartUiThread(); }

void CViewFront::StopUiThread() { view_.StopUiThread(); }

bool CViewFront::QuitFromSignal() { return view_.QuitFromSignal(); }

void CViewFront::SetActionHandler(ViewHandler handler, void* context) { view_.SetActionHandler(handler, context); }

void CViewFront::SetCommandHandler(ViewHandler handler, void* context) { view_.SetCommandHandler(handler, context); }

// The view rebuilds the scene bar, binds the preview to the (new) active scene again and
// retitles the window: a replaced project's canvases get their drawing device from the preview's
// binding, so without it nothing would be composed, not even for a recording.
void CViewFront::NotifyProjectChanged() { view_.NotifyProjectChanged(); }

bool CViewFront::PostToMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::ui::Payload payload) {
    const platform::ui::WindowHandle window = view_.GetMainWindowHandle();
    if (window == platform::ui::kNoWindow) return false;
    return platform::ui::PostMessage(window, message, wParam, lParam, std::move(payload));
}

platform::ui::WindowHandle CViewFront::MainWindowHandle() { return view_.GetMainWindowHandle(); }

std::optional<SizeI> CViewFront::ScenePreviewSize() {
    auto* main = dynamic_cast<ui::CAppWnd*>(view_.GetMainWindow());
    if (!main) return std::nullopt;
    const auto bounds = platform::ui::GetWindowBounds(main->CanvasPanel().Preview().Handle());
    if (!bounds) return std::nullopt;
    return SizeI{bounds->width, bounds->height};
}

}  // namespace kestrava
