#include "view/mainwindow/toolbar_frame.h"

#include <QPainter>

#include "view/draw.h"
#include "view/mainwindow/main_window_parts.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kToolbarColorId = 65;
constexpr int kToolbarHighlightColorId = 66;

bool Contains(const Bounds& b, int x, int y) { return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height; }

}  // namespace

bool CToolbarFrame::CreateToolbarFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer,
                                       const std::string& title) {
    owner_ = owner;
    minimum_.height = sizes_.bar + sizes_.gap + 2 * sizes_.handle;
    if (!CreateWindows(preview, frame::ToolbarFrameAround(layer, sizes_), title)) return false;
    UpdateLayout();
    toolbar_.SetBackgroundColor(kToolbarColorId);
    toolbar_.SetHighlightColorId(kToolbarHighlightColorId);
    toolbar_.Create(window_, layout_.toolbar);
    return true;
}

void CToolbarFrame::PlaceOnCanvas(const Bounds& canvasRect) {
    const float k = GetCanvasPreviewScale();
    const auto at = [k](int v) { return static_cast<int>(static_cast<float>(v) * k); };
    const int m = sizes_.margin;
    const int x = at(canvasRect.x) - m;
    const int y = at(canvasRect.y) - sizes_.gap - sizes_.bar;
    PlaceWindows({x, y, x + at(canvasRect.width) + 2 * m,
                  y + sizes_.bar + at(canvasRect.height) + 2 * m + sizes_.gap});
    UpdateLayout();
    Redraw();
}

void CToolbarFrame::Show(bool show) {
    pui::ShowWindow(helper_.Handle(), show);
    CFrameBase::Show(show);
}

void CToolbarFrame::UpdateLayout() {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    layout_ = frame::LayOutToolbarFrame({client.width, client.height}, dpiScale_);
    SetGeometryFromInner(layout_.inner);
    geometry_.radii = {};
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
        p.fillRect(corner.x, corner.y, corner.width, corner.height, ToQColor(frame::kKeyColor));
        DrawFrame(p, corner.x, corner.y, corner.width, corner.height, 2, border);
    }
}

bool CToolbarFrame::OnLButtonDown(WindowHandle, bool, int x, int y, uint32_t) {
    frame::Zone zone = frame::kZoneNone;
    for (int i = 0; i < 4 && zone == frame::kZoneNone; ++i)
        if (Contains(layout_.corners[i], x, y)) zone = static_cast<frame::Zone>(frame::kZoneTopLeft + i);
    if (zone == frame::kZoneNone && Contains(layout_.inner, x, y)) zone = frame::kZoneMove;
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
