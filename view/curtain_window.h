#pragma once
// The curtain: a black child window at half opacity over the main window's client area that
// darkens it while a modal dialog has it disabled. The main window shows and hides it (on
// WM_ENABLE); hiding destroys the curtain's window and asks the main window to attach its scene
// preview again. UI thread.
#include "view/window.h"

namespace ui {

class CCurtainWindow : public CWindow {
public:
    CCurtainWindow();
    ~CCurtainWindow() override;

    // With show: covers the main window's client area (made when not there yet) and shows it.
    // Without: destroys the window and posts WM_REATTACH_PREVIEW to the main window. Either way
    // the main window is repainted at once. Nothing happens without a main window.
    void Show(bool show) override;
    // The paint pattern with nothing drawn on the background (colour id 2, black).
    void OnPaint(WindowHandle window) override;
};

}  // namespace ui
