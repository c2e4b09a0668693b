#pragma once
// A horizontal grip bar between two stacked sibling windows: dragging it moves the border
// between them (the upper one grows or shrinks at its bottom, the lower one at its top). The
// owner creates it as a button and names the two windows. UI thread.
#include "view/button.h"

namespace ui {

// The class keeps the name the rest of the program knows it by, misspelling and all.
class CWindowsSepearator : public CButton {
public:
    explicit CWindowsSepearator(int commandId = 0);
    ~CWindowsSepearator() override;

    void SetWindows(WindowHandle upper, WindowHandle lower) { upper_ = upper, lower_ = lower; }
    bool IsDragging() const { return dragging_; }

    // A long line across the middle with a short double line at its centre, theme colour 42.
    void OnPaint(WindowHandle window) override;
    // Starts a drag; the system button's own processing follows and takes the mouse capture.
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    // Ends the drag and repaints both windows; the button's processing releases the capture.
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    // While dragging, moves the separator and the border with the pointer, as long as the
    // separator stays strictly inside its parent's client area.
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;

private:
    WindowHandle upper_ = platform::ui::kNoWindow;
    WindowHandle lower_ = platform::ui::kNoWindow;
    platform::ui::Point last_;  // the pointer's last position on the screen
    bool dragging_ = false;
};

}  // namespace ui
