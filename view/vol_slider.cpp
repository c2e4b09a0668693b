/*
 * Turns mouse positions into a volume and paints the result. A press takes the mouse capture,
 * moves count only while it is held, and each tracked position is stored, painted and then sent to
 * the parent, so the parent's handler runs after the new value is in place.
 */
#include "view/vol_slider.h"

#include <QPainter>

#include "view/draw.h"
#include "view/percent_scale.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kLineColor = 8;
constexpr int kVolumeColor = 43;
constexpr int kDisabledKnobColor = 3;

int Inset() { return ScaledByDpi(6); }
}  // namespace

CVolSlider::CVolSlider() = default;

CVolSlider::~CVolSlider() = default;

bool CVolSlider::Create(WindowHandle parent, const Bounds& bounds) {
    return CWindow::Create(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, "Volume slider", 0);
}

bool CVolSlider::OnLButtonDown(WindowHandle window, bool, int x, int, uint32_t) {
    if (!enabled_) return true;
    pui::SetCapture(window);
    TrackMouse(x);
    return true;
}

bool CVolSlider::OnLButtonUp(WindowHandle window, int, int, uint32_t) {
    if (pui::GetCapture() == window) pui::ReleaseCapture();
    return true;
}

void CVolSlider::OnMouseMove(WindowHandle window, int x, int, uint32_t) {
    if (pui::GetCapture() == window) TrackMouse(x);
}

void CVolSlider::TrackMouse(int x) {
    const int g = Inset();
    const int a = x - g;
    const int d = pui::GetClientRect(window_).value_or(pui::Rect{}).width - 2 * g;
    // With an inset of 6 and a width of 212, d is 200: x 106 gives a = 100 and volume 50, while x
    // below 12 gives 0 and x above 200 gives 100. The division needs g <= a <= d - g, so a
    // positive inset keeps d above zero there.
    if (a < g)
        volume_ = 0;
    else if (a > d - g)
        volume_ = 100;
    else
        volume_ = static_cast<int>(100.0 / d * a);
    Redraw();
    pui::SendMessage(pui::GetParent(window_), pui::WM_COMMAND, pui::MakeWParam(notifyValue_, kVolumeChanged),
                     static_cast<LParam>(volume_));
}

void CVolSlider::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const int width = paint.Width();
    const int g = Inset();
    const int y = paint.Height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(theme_->GetColor(kLineColor)), 1));
    painter.drawLine(0, y, width, y);
    // The inverse of TrackMouse: with an inset of 6, volume 50 at width 212 puts the knob's left
    // edge at 100 and its centre at 106.
    const int x = static_cast<int>((width - 2 * g) / 100.0 * volume_);
    painter.setPen(QPen(ToQColor(theme_->GetColor(kVolumeColor)), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(0, y, x, y);
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(theme_->GetColor(enabled_ ? kLineColor : kDisabledKnobColor)));
    painter.drawEllipse(x, y - g, 2 * g, 2 * g);
}

}  // namespace ui
