#pragma once
// The title bar at the top of the frameless main window: the logo, the main window's title,
// the minimise and close buttons, and dragging the main window by a press anywhere else on the
// bar. UI thread only.
#include "view/button.h"
#include "view/window.h"

namespace ui {

// Commands of the title bar's buttons.
inline constexpr int kCmdTitleMinimize = 36883;
inline constexpr int kCmdTitleClose = 36885;

// The most characters of the main window's title the bar shows.
inline constexpr size_t kTitleMaxCharacters = 127;

class CWndTitle : public CWindow {
public:
    CWndTitle();
    ~CWndTitle() override;

    // The bar across the top of the main window's client area, with its buttons; false when its
    // window cannot be made.
    bool Create(WindowHandle mainWindow);

    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCaptureChanged(WindowHandle window, WindowHandle gaining) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    // The main window's title as painted: its first 127 characters.
    std::string ShownTitle() const;
    bool IsDragging() const { return dragging_; }

private:
    WindowHandle mainWindow_ = platform::ui::kNoWindow;
    bool dragging_ = false;
    CButton closeButton_;
    CButton minimizeButton_;
};

}  // namespace ui
