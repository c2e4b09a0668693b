/*
 * Keeps three things in step: the frame window, the layout computed from its client area, and a
 * command bar that is a sibling of the frame in the preview. CreateToolbarFrame makes the windows
 * and an empty bar; a derived class then fills the bar and calls PlaceToolbar. Later moves go
 * through UpdateLayout, which recomputes layout_ and places the bar again. Painting and hit
 * testing both read layout_, so it has to be current before either runs.
 */
#include "view/mainwindow/toolbar_frame.h"

#include <QPainter>

#include "view/draw.h"
#include "view/mainwindow/main_window_parts.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kToolbarColorId = 65;
constexpr int kToolbarHighlightColorId = 66;

}  // namespace

bool CToolbarFrame::CreateToolbarFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer,
                                       const std::string& title) {
    owner_ = owner;
    // Leaves room for the bar, its gap and two corner handles, one above the other.
    minimum_.height = sizes_.bar + sizes_.gap + 2 * sizes_.handle;
    if (!CreateWindows(preview, frame::ToolbarFrameAround(layer, sizes_), title)) return false;
    // The bar has no window yet, so the PlaceToolbar call inside returns at once.
    UpdateLayout();
    toolbar_.SetBackgroundColor(kToolbarColorId);
    toolbar_.SetHighlightColorId(kToolbarHighlightColorId);
    // The bar's parent is the preview, so its commands have to be pointed at this window, where
    // OnCommand passes them to the owner.
    toolbar_.SetCommandWindow(window_);
    toolbar_.Create(preview, {0, 0, 0, sizes_.bar});
    return true;
}

void CToolbarFrame::PlaceToolbar() {
    if (toolbar_.Handle() == pui::kNoWindow) return;
    const WindowHandle preview = pui::GetParent(window_);
    const auto client = pui::GetClientRect(preview).value_or(pui::Rect{});
    const Bounds at = GetBoundsInParent();
    const Bounds& band = layout_.toolbar;
    const int width = toolbar_.FitWidth(client.width, flexibleId_, narrowest_);
    // The band is in frame coordinates and the bar in preview coordinates, hence the shift by the
    // frame's position: a frame at x 100 with a band at x 4 gives 104. The third argument is the
    // bottom edge of the inner rectangle, shifted likewise.
    const Bounds bar = frame::ToolbarInPreview({at.x + band.x, at.y + band.y, band.width, band.height}, width,
                                               at.y + layout_.inner.y + layout_.inner.height,
                                               {client.width, client.height}, sizes_.gap);
    pui::SetWindowBounds(toolbar_.Handle(), {bar.x, bar.y, bar.width, bar.height});
}

void CToolbarFrame::PlaceOnCanvas(const Bounds& canvasRect) {
    // The windows move first, because UpdateLayout reads the client size they end up with.
    PlaceWindows(frame::ToolbarFrameAround(frame::CanvasToPreview(canvasRect, GetCanvasPreviewScale()), sizes_));
    UpdateLayout();
    Redraw();
}

void CToolbarFrame::Show(bool show) {
    pui::ShowWindow(helper_.Handle(), show);
    CFrameBase::Show(show);
    if (toolbar_.Handle() == pui::kNoWindow) return;
    pui::ShowWindow(toolbar_.Handle(), show);
    // Raised last, or the frame, a sibling in the preview, could cover the bar.
    if (show) pui::RaiseWindow(toolbar_.Handle());
}

void CToolbarFrame::UpdateLayout() {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    layout_ = frame::LayOutToolbarFrame({client.width, client.height}, dpiScale_);
    SetGeometryFromInner(layout_.inner);
    geometry_.radii = {};
    PlaceToolbar();
}

void CToolbarFrame::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid()) return;
    QPainter& p = paint.Painter();
    p.fillRect(0, 0, paint.Width(), paint.Height(), ToQColor(frame::kKeyColor));
    const QColor border = ToQColor(borderColor_);
    const Bounds& inner = layout_.inner;
    DrawFrame(p, inner.x, inner.y, inner.width, inner.height, 2, border);
    for (const Bounds& corner : layout_.corners) {
        // Each handle is cleared after the outline is drawn, so the outline does not run through
        // it.
        p.fillRect(corner.x, corner.y, corner.width, corner.height, ToQColor(frame::kKeyColor));
        DrawFrame(p, corner.x, corner.y, corner.width, corner.height, 2, border);
    }
}

bool CToolbarFrame::OnLButtonDown(WindowHandle, bool, int x, int y, uint32_t) {
    frame::Zone zone = frame::HitBoxes(layout_.corners, frame::kZoneTopLeft, x, y);
    // The corners are tested first and win where they overlap the inner rectangle; there a press
    // resizes instead of moving.
    if (zone == frame::kZoneNone && frame::Contains(layout_.inner, x, y)) zone = frame::kZoneMove;
    Press(zone, x, y);
    return true;
}

bool CToolbarFrame::OnLButtonUp(WindowHandle, int, int, uint32_t) {
    Release();
    return true;
}

void CToolbarFrame::OnCommand(WindowHandle, int id, WindowHandle control, int notifyCode) {
    if (owner_ != pui::kNoWindow) SendCommand(owner_, static_cast<uint32_t>(id), static_cast<uint32_t>(notifyCode), control);
}

}  // namespace ui
