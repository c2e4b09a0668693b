/*
 * Adapts the user interface's view object to the interface the application talks to, so that the
 * application code needs no knowledge of the view's class.
 */
#pragma once
// The application's link to the user interface's front object.
#include "app/app_view.h"

namespace ui {
class CView;
}

namespace kestrava {

class CViewFront final : public IAppView {
public:
    explicit CViewFront(ui::CView& view) : view_(view) {}
    bool StartUiThread() override;
    void StopUiThread() override;
    bool QuitFromSignal() override;
    void SetActionHandler(ViewHandler handler, void* context) override;
    void SetCommandHandler(ViewHandler handler, void* context) override;
    void NotifyProjectChanged() override;
    bool PostToMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::ui::Payload payload) override;
    platform::ui::WindowHandle MainWindowHandle() override;
    std::optional<SizeI> ScenePreviewSize() override;

private:
    // Not owned: the view must outlive this object, as RunKestrava ensures by declaring it first.
    ui::CView& view_;
};

}  // namespace kestrava
