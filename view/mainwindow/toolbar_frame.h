#pragma once
// A frame with a toolbar above its layer, the mechanics the text layer's frame and the notifier
// frame share: the layout with the bar above, outline painting, the hit test of the four corner
// handles and the inner rectangle, no radius handles, no proportions, the restore after a drop
// outside the preview, and every command of the bar (and of what else the frame holds) sent on
// to the owner. A click without movement posts no canvas point. The bar is a window of the
// preview of its own, shown and hidden with the frame and kept as wide as its controls need, so
// a layer narrower than the bar cuts none of them off (ToolbarInPreview places it); only a
// preview narrower than the bar narrows its flexible control (the font list). UI thread only.
#include <string>

#include "view/control_bar.h"
#include "view/mainwindow/frame_base.h"

namespace ui {

class CToolbarFrame : public CFrameBase {
public:
    void PlaceOnCanvas(const Bounds& canvasRect) override;
    // The helper, then the frame raised above it: the bar takes its own clicks.
    void Show(bool show) override;
    void UpdateLayout() override;

    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    const frame::ToolbarFrameLayout& Layout() const { return layout_; }
    CControlBar& Toolbar() { return toolbar_; }

protected:
    // The frame window over the layer rectangle with room for the bar above, then the bar
    // (empty: the caller fills it, then places it); true when the frame window exists.
    bool CreateToolbarFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer,
                            const std::string& title);
    // The bar at its place in the preview for the frame's layout and the bar's width.
    void PlaceToolbar();
    bool KeepsProportions() const override { return false; }

    frame::ToolbarFrameLayout layout_;
    CControlBar toolbar_;
    // The bar's control that gives up width when the preview is narrower than the bar (0: none),
    // and its least width.
    int flexibleId_ = 0;
    int narrowest_ = 0;
};

}  // namespace ui
