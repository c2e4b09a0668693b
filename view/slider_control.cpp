/*
 * Maps a mouse x to a knob position, the position through a curve to a parameter value, and sends
 * the value to the core. TrackMouse and ApplyPosition form the writing path, run on the press and
 * on each captured move; LoadPosition is the reading path, used by Create and Reload. Both go
 * through binding_, which fetches from the core refresh, while position_ is what OnPaint draws.
 */
#include "view/slider_control.h"

#include <QPainter>

#include "view/draw.h"
#include "view/effect_binding.h"
#include "view/percent_scale.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kKnobColor = 47;
constexpr int kMarkColor = 56;
constexpr int kValueColor = 9;
constexpr int kTrackColor = 56;
constexpr int kCaptionColor = 56;
constexpr uint32_t kNoTheme = 0x808080;

// Half the knob: the track's inset from the ends and from the bottom.
int Inset() { return ScaledByDpi(6); }

uint32_t ThemeColor(const CTheme* theme, int id) { return theme ? theme->GetColor(id) : kNoTheme; }

// Tested before the sign of the minimum, so a parameter from -45 to 45 (range 90) is linear
// although it goes below 0.
bool IsLinearRange(float range) { return range <= 50.0f || range == 90.0f || range == 180.0f || range == 360.0f; }
}  // namespace

int SliderCurvePercent(int p, const EffectParamEntry& curve) {
    const float range = curve.maximum - curve.minimum;
    if (IsLinearRange(range)) return p;
    // Squares the distance from the middle: p 75 gives 625 * 50 / 2500 + 1 = 13.5, cut to 13,
    // hence 62; p 25 gives 38. The offsets make 0, 50 and 100 map to themselves.
    if (curve.minimum < 0.0f || curve.defaultValue > 0.0f) {
        const float d = static_cast<float>(p - 50);
        const int c = static_cast<int>(d * d * 50.0f / 2500.0f + 1.0f);
        return p < 50 ? 51 - c : c + 49;
    }
    const float q = static_cast<float>(p);
    // Position 50 gives 25 and 100 gives 100, while positions 0 to 9 all give 0.
    return static_cast<int>(q * q * 100.0f / 10000.0f + 1.0f) - 1;
}

CSliderControl::CSliderControl()
    : knobColor_(ThemeColor(theme_, kKnobColor)),
      markColor_(ThemeColor(theme_, kMarkColor)),
      valueColor_(ThemeColor(theme_, kValueColor)),
      trackColor_(ThemeColor(theme_, kTrackColor)),
      captionColor_(ThemeColor(theme_, kCaptionColor)) {}

CSliderControl::~CSliderControl() = default;

void CSliderControl::MarkOtherParamsUnused() { ui::MarkOtherParamsUnused(binding_, valueText_); }

int32_t CSliderControl::RefreshValue() {
    AskCore(kCmdGetCanvasEffect, binding_);
    MarkOtherParamsUnused();
    const EffectParamEntry* entry = FindBoundEntry(binding_, valueText_);
    return entry ? entry->position : EffectParamEntry::kNoPosition;
}

// Works on binding_ as it stands, without asking the core. A value of 30 in 0 to 120 gives 25.
int CSliderControl::GetPercent() {
    const EffectParamEntry* entry = FindBoundEntry(binding_, valueText_);
    if (!entry || entry->maximum == entry->minimum) return 0;
    return TruncateToInt((entry->value - entry->minimum) / (entry->maximum - entry->minimum) * 100.0f);
}

// The fallback is the plain percent of the value, with no curve undone; the stored position is
// what keeps the knob where it was dropped.
void CSliderControl::LoadPosition() {
    position_ = RefreshValue();
    if (position_ == EffectParamEntry::kNoPosition) position_ = GetPercent();
}

void CSliderControl::Reload() {
    LoadPosition();
    Redraw();
}

bool CSliderControl::Create(WindowHandle parent, const Bounds& bounds) {
    MarkOtherParamsUnused();
    LoadPosition();
    if (!CWindow::Create(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, "", 0)) return false;
    Show(true);
    return true;
}

ThemeSize CSliderControl::GetPreferredSize() const { return {ScaledByDpi(272), ScaledByDpi(32)}; }

void CSliderControl::TrackMouse(int x) {
    const int g = Inset();
    const int a = x - g;
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const int d = width - g;
    const int h = g / 2;
    // Half an inset at either end snaps to the limit: with inset 6 and width 272, x below 9 gives
    // 0 and x above 269 gives 100. If the track is shorter than both snap zones, one of the first
    // two branches always applies, so the division never meets a zero d.
    if (a < h)
        position_ = 0;
    else if (a > d - h)
        position_ = 100;
    else
        position_ = TruncateToInt(100.0 / d * a);
    ApplyPosition(position_);
    Redraw();
}

void CSliderControl::ApplyPosition(int position) {
    const bool wholeEffect = binding_.name == valueText_;
    if (!wholeEffect) {
        AskCore(kCmdGetCanvasEffect, binding_);
        MarkOtherParamsUnused();
    }
    // The curve follows the first parameter even when another one is bound.
    if (!binding_.entries.empty()) {
        // The curve's percent is applied to the bound entry's own limits: position 75 on -100 to
        // 100 gives 62 and so the value 24.
        const int u = SliderCurvePercent(position, binding_.entries.front());
        if (EffectParamEntry* entry = FindBoundEntry(binding_, valueText_)) {
            entry->value = entry->minimum + (entry->maximum - entry->minimum) * static_cast<float>(u) / 100.0f;
            // Stored beside the value because the curve cannot be reversed exactly: several
            // positions can share one value.
            entry->position = position;
        }
    }
    AskCore(kCmdApplyCanvasEffect, binding_);
}

void CSliderControl::ResetToDefault() {
    if (EffectParamEntry* entry = FindBoundEntry(binding_, valueText_)) {
        const float range = entry->maximum - entry->minimum;
        // An empty range would divide by zero, so it gets position 0.
        entry->position = range == 0.0f ? 0 : TruncateToInt((entry->defaultValue - entry->minimum) / range * 100.0f);
        entry->value = entry->defaultValue;
    }
    AskCore(kCmdApplyCanvasEffect, binding_);
    Reload();
}

// A press anywhere moves the knob there at once. The capture keeps the moves coming when the
// pointer leaves the window, and holding it is the only sign of a drag.
bool CSliderControl::OnLButtonDown(WindowHandle window, bool, int x, int, uint32_t) {
    pui::SetCapture(window);
    TrackMouse(x);
    return true;
}

bool CSliderControl::OnLButtonUp(WindowHandle window, int, int, uint32_t) {
    if (pui::GetCapture() == window) pui::ReleaseCapture();
    return true;
}

void CSliderControl::OnMouseMove(WindowHandle window, int x, int, uint32_t) {
    if (pui::GetCapture() == window) TrackMouse(x);
}

void CSliderControl::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid()) return;
    QPainter& painter = paint.Painter();
    const int width = paint.Width();
    const int height = paint.Height();
    const int g = Inset();

    DrawScaleCaption(painter, theme_, captionColor_, width, height, valueText_);

    const int y = height - g;
    const int m = width - 2 * g;
    const int scaled = ScaledByDpi(1);
    DrawPercentScale(painter, {g, width - 2 * g, g, m, y}, ToQColor(trackColor_), scaled);

    // With inset 6 and width 272 the track is 260 long, so position 25 puts the knob's centre at x
    // 71.
    const int knobX = g + TruncateToInt(static_cast<double>(position_) * m / 100);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(valueColor_), 2 * scaled, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(g, y, knobX, y);
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(knobColor_));
    painter.drawEllipse(QPoint(knobX, y), g, g);

    const int h = g / 2;
    // For an even half the square loses a pixel, which centres it on knobX: inset 12 gives 11
    // pixels, from 5 left of it to 5 right.
    const int k = h % 2 == 0 ? 1 : 0;
    painter.fillRect(knobX - h + k, y - h + k, g - k, g - k, ToQColor(markColor_));
}

}  // namespace ui
