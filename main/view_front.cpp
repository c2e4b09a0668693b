#include "main/view_front.h"

#include "base/protocol/private_messages.h"
#include "platform/ui/window.h"
#include "view/view.h"

namespace kestrava {

bool CViewFront::StartUiThread() { return view_.StartUiThread(); }

void CViewFront::StopUiThread() { view_.StopUiThread(); }

bool CViewFront::QuitFromSignal() { return view_.QuitFromSignal(); }

void CViewFront::SetActionHandler(ViewHandler handler, void* context) { view_.SetActionHandler(handler, context); }

void CViewFront::SetCommandHandler(ViewHandler handler, void* context) { view_.SetCommandHandler(handler, context); }

// The preview binds to the (new) active scene again: a replaced project's canvases get their
// drawing device from that binding, so without it nothing would be composed, not even for a
// recording. The scene bar's refresh joins here once the scene bar exists.
void CViewFront::NotifyProjectChanged() {
    PostToMainWindow(ui::WM_REATTACH_PREVIEW, 0, 0, {});
    PostToMainWindow(ui::WM_UPDATE_TITLE, 0, 0, {});
}

bool CViewFront::PostToMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::ui::Payload payload) {
    const platform::ui::WindowHandle window = view_.GetMainWindowHandle();
    if (window == platform::ui::kNoWindow) return false;
    return platform::ui::PostMessage(window, message, wParam, lParam, std::move(payload));
}

}  // namespace kestrava
