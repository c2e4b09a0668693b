#pragma once
// What every layer frame over the scene preview shares: the pair of windows (the painted frame,
// colour-keyed so the preview shows through, and an invisible helper above it that catches the
// mouse), the drag of frame_geometry carried out on them, the reports to the owner, the canvas
// points for the main window and the wheel gestures. Frame kinds add their layout, painting,
// hit test and release. UI thread only.
#include <cstdint>

#include "view/mainwindow/frame_geometry.h"
#include "view/mainwindow/layer_frame.h"

namespace ui {

class CFrameBase;

// Invisible (alpha 1) yet hit-testable: it hands the mouse to its frame as if the frame had it.
class CFrameHelper : public CWindow {
public:
    explicit CFrameHelper(CFrameBase& frame) : frame_(frame) {}
    ~CFrameHelper() override;

    bool CreateHelper(WindowHandle parent, const WindowRect& rect);
    // A wheel notch (WM_MOUSEWHEEL or WM_MOUSEHWHEEL parameters) to the frame, unless another
    // gesture came within the quiet time.
    void Wheel(bool horizontal, WParam wParam);

    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    bool OnRButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnTimer(WindowHandle window, uintptr_t timerId) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

private:
    CFrameBase& frame_;
    frame::WheelDebounce wheel_;
};

class CFrameBase : public IFrameWindow {
public:
    CFrameBase();
    // The helper goes before the frame window.
    ~CFrameBase() override;

    // The layer rectangle in preview pixels (left, top, right, bottom); true when the frame
    // window exists.
    virtual bool CreateFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer) = 0;
    // The same from a geometry record, whose radii the frame takes.
    bool CreateForLayer(WindowHandle preview, WindowHandle owner, const FrameGeometry& geometry);

    void SetMediaControls(bool mediaControls) override { mediaControls_ = mediaControls; }
    void SetOwner(WindowHandle owner) override { owner_ = owner; }
    void SetSourceSize(int width, int height) override { source_ = {width, height}; }
    // Shows or hides the frame window, raised above its siblings when shown.
    void Show(bool show) override;

    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    bool OnRButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    // Wheel notches that reach the frame window itself go the helper's way.
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

    // Handles, inner rectangle and geometry from the frame window's current rectangle.
    virtual void UpdateLayout() = 0;
    // Sets the corner radius a radius handle gives (all four, or with Alt the dragged one) and
    // reports it; nothing without an owner.
    void SetCornerRadius(double radius, bool alt);
    // A wheel gesture's scroll code to the owner.
    void ReportScroll(int scrollCode);

    const FrameGeometry& Geometry() const { return geometry_; }
    frame::Zone Zone() const { return drag_.zone; }
    const frame::FrameSizes& Sizes() const { return sizes_; }
    WindowHandle Owner() const { return owner_; }
    const CFrameHelper& Helper() const { return helper_; }

protected:
    // The frame window (title given) and the helper over the same rectangle, both children of
    // the preview; true when the frame window exists.
    bool CreateWindows(WindowHandle preview, const WindowRect& rect, const std::string& title);
    // The frame window and the helper take the rectangle (preview client coordinates).
    void PlaceWindows(const WindowRect& rect);
    WindowRect WindowInPreview() const;
    // The geometry record's rectangle: the inner rectangle where the frame window is.
    void SetGeometryFromInner(const Bounds& inner);
    // A press on the zone: the drag starts from where the frame is and the mouse is held when
    // a zone was hit.
    void Press(frame::Zone zone, int x, int y);
    // A release: a frame dropped outside the preview goes back where the drag started; the
    // mouse is let go. True when it was a click without movement.
    bool Release();
    // A copy of the geometry record to the owner.
    void ReportGeometry(bool moved);
    // The frame client point in canvas pixels to the main window.
    void PostCanvasPointOf(uint32_t message, int x, int y) const;
    void RedrawBoth();
    // After a drag step has moved or resized the frame (text frames move their editor).
    virtual void AfterDragStep() {}
    // Whether a corner drag keeps the source's proportions (the text frames never do).
    virtual bool KeepsProportions() const { return true; }

    frame::FrameSizes sizes_;
    WindowHandle owner_ = platform::ui::kNoWindow;
    FrameGeometry geometry_;
    frame::DragState drag_;
    WindowRect dragStart_;
    SizeI minimum_;
    SizeI source_{0, 0};
    bool mediaControls_ = false;
    bool clicked_ = false;
    uint32_t borderColor_ = 0;
    CFrameHelper helper_;
};

}  // namespace ui
