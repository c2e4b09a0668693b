#include "view/windows_separator.h"

#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kLineColorId = 42;

void Repaint(WindowHandle window) {
    pui::InvalidateWindow(window);
    pui::UpdateWindow(window);
}

}  // namespace

CWindowsSepearator::CWindowsSepearator(int commandId) : CButton(commandId) {}

CWindowsSepearator::~CWindowsSepearator() = default;

bool CWindowsSepearator::OnLButtonDown(WindowHandle window, bool, int x, int y, uint32_t) {
    dragging_ = true;
    last_ = ClientPointToScreen(window, x, y);  // a press without a move before it must not jump
    return false;  // call-default stays set: the system button captures the mouse
}

bool CWindowsSepearator::OnLButtonUp(WindowHandle, int, int, uint32_t) {
    dragging_ = false;
    Repaint(upper_);
    Repaint(lower_);
    return false;
}

void CWindowsSepearator::OnMouseMove(WindowHandle window, int x, int y, uint32_t) {
    const pui::Point cursor = ClientPointToScreen(window, x, y);
    if (dragging_ && cursor.y != last_.y) {
        const int delta = cursor.y - last_.y;
        const auto parentClient = pui::GetClientRect(pui::GetParent(window_));
        auto self = pui::GetWindowBounds(window_);
        auto upper = pui::GetWindowBounds(upper_);
        auto lower = pui::GetWindowBounds(lower_);
        if (parentClient && self && upper && lower) {
            self->y += delta;
            // Beyond the parent's client area nothing moves: neither the bar nor the two windows.
            if (self->y > 0 && self->y + self->height < parentClient->height) {
                upper->height += delta;
                lower->y += delta;
                lower->height -= delta;
                // Three moves where the classic window system batches them: Qt paints after the
                // handler returns, so the windows are never seen half-moved.
                pui::SetWindowBounds(window_, *self);
                pui::SetWindowBounds(upper_, *upper);
                pui::SetWindowBounds(lower_, *lower);
            }
        }
        Repaint(window_);
        if (delta > 0) Repaint(upper_);
        Repaint(lower_);
    }
    last_ = cursor;
}

void CWindowsSepearator::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    const float s = static_cast<float>(g_dpiScale) / 100.0f;
    QPainter& painter = paint.Painter();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ToQColor(theme_->GetColor(kLineColorId)));
    pen.setWidthF(static_cast<float>(static_cast<int>(s)));
    painter.setPen(pen);
    const int w = paint.Width();
    const int m = paint.Height() / 2;
    const int inset = static_cast<int>(16 * s);
    const int half = static_cast<int>(32 * s);
    const int gap = static_cast<int>(2 * s);
    painter.drawLine(inset, m, w - inset, m);
    painter.drawLine(w / 2 - half, m - gap, w / 2 + half, m - gap);
    painter.drawLine(w / 2 - half, m + gap, w / 2 + half, m + gap);
}

}  // namespace ui
