/*
 * Turns the packed number of one effect parameter into draggable knobs and back. ReadValue fetches
 * the effect into binding_ and unpacks it into positions_; LayoutKnobs derives knobRects_ from
 * those, and both painting and hit testing work from the rectangles. So whatever changes
 * positions_ has to run LayoutKnobs before Redraw. A drag runs from OnLButtonDown, which sets
 * picked_ and takes the mouse capture, through OnMouseMove, which tests each step and sends it
 * with WriteValue, to the release or loss of the capture.
 */
#include "view/range_control.h"

#include <QPainter>

#include "base/kv_except.h"
#include "view/draw.h"
#include "view/effect_binding.h"
#include "view/percent_scale.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
// These are colour ids for CTheme::GetColor, except kNoTheme, which is itself the colour used when
// there is no theme.
constexpr int kKnobMarkColor = 56;
constexpr int kKnobFillColor = 47;
constexpr int kTrackColor = 56;
constexpr int kCaptionColor = 56;
constexpr int kRangeColor = 9;
constexpr uint32_t kNoTheme = 0x808080;

uint32_t ThemeColor(const CTheme* theme, int id) { return theme ? theme->GetColor(id) : kNoTheme; }

// Returns the count so that it can run inside the first member initialiser: a bad count throws
// before any vector is sized from it.
int KnobCountChecked(int count) {
    // The place named in the message is where this check has always been reported from.
    if (count != 2 && count != 3)
        throw CKVExcept::CKVExceptAt(30, "view\\CRangeControl", "Invalid range control initialisation with %d knobs",
                                     count);
    return count;
}

// Starting values only; Create replaces them with what ReadValue returns.
std::vector<int32_t> DefaultPositions(int count) {
    return count == 2 ? std::vector<int32_t>{0, 100} : std::vector<int32_t>{0, 50, 100};
}
}  // namespace

// Members are initialised in the order of their declaration, so the check on knobCount_ comes
// first. The colours are looked up once here and kept as values.
CRangeControl::CRangeControl(int knobCount)
    : knobCount_(KnobCountChecked(knobCount)),
      positions_(DefaultPositions(knobCount)),
      knobRects_(static_cast<size_t>(knobCount)),
      knobColors_(static_cast<size_t>(knobCount), ThemeColor(theme_, kKnobMarkColor)),
      knobFillColor_(ThemeColor(theme_, kKnobFillColor)),
      trackColor_(ThemeColor(theme_, kTrackColor)),
      captionColor_(ThemeColor(theme_, kCaptionColor)),
      rangeColor_(ThemeColor(theme_, kRangeColor)) {}

CRangeControl::~CRangeControl() = default;

int CRangeControl::KnobSize() const { return ScaledByDpi(12); }

// The ui:: is needed: inside the class the plain name finds this member, not the free function.
void CRangeControl::MarkOtherParamsUnused() { ui::MarkOtherParamsUnused(binding_, valueText_); }

// The limits come from the first entry even when another one is bound; the bound entry only
// decides whether there is a range at all.
std::pair<int, int> CRangeControl::GetRange() {
    if (!FindBoundEntry(binding_, valueText_)) return {0, 0};
    const EffectParamEntry& first = binding_.entries.front();
    return {TruncateToInt(first.minimum), TruncateToInt(first.maximum)};
}

// Refreshes binding_ from the core as a side effect, so the marks on the other parameters are set
// again after the fetch. It returns the knobs without storing them; callers assign positions_
// themselves.
std::vector<int32_t> CRangeControl::ReadValue() {
    AskCore(kCmdGetCanvasEffect, binding_);
    MarkOtherParamsUnused();
    std::vector<int32_t> positions(static_cast<size_t>(knobCount_), EffectParamEntry::kNoPosition);
    if (const EffectParamEntry* entry = FindBoundEntry(binding_, valueText_)) {
        // The write added the minimum; taking it off again gives the knobs back for any minimum.
        const auto packed = static_cast<uint32_t>(
            TruncateToInt(static_cast<double>(entry->value) - static_cast<double>(entry->minimum)));
        // The lowest byte belongs to the last knob: 0xFFFF1450 gives 0x50 = 80 for knob 1 and 0x14
        // = 20 for knob 0. The filler bytes above are never looked at.
        for (int j = 0; j < knobCount_; ++j)
            positions[static_cast<size_t>(knobCount_ - 1 - j)] = static_cast<int32_t>((packed >> (8 * j)) & 0xFF);
    }
    return positions;
}

// With the filler bytes set, the number lies between -65536 and -1 for two knobs and between
// -16777216 and -1 for three, which a float holds exactly.
int32_t CRangeControl::PackedValue() const {
    uint32_t packed = knobCount_ == 2 ? 0xFFFF0000u : 0xFF000000u;
    for (int j = 0; j < knobCount_; ++j)
        packed |= (static_cast<uint32_t>(positions_[static_cast<size_t>(knobCount_ - 1 - j)]) & 0xFF) << (8 * j);
    return static_cast<int32_t>(packed);
}

void CRangeControl::WriteValue() {
    const int32_t packed = PackedValue();
    // When a single parameter is bound, the effect is fetched again before the write. This leaves
    // positions_ alone, so the knobs being written are not lost.
    if (binding_.name != valueText_) {
        AskCore(kCmdGetCanvasEffect, binding_);
        MarkOtherParamsUnused();
    }
    if (EffectParamEntry* entry = FindBoundEntry(binding_, valueText_))
        entry->value = static_cast<float>(packed) + entry->minimum;
    AskCore(kCmdApplyCanvasEffect, binding_);
}

int CRangeControl::PositionFromX(int x) {
    const auto [minimum, maximum] = GetRange();
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    // Either case would make the divisor below zero or undefined.
    if (maximum == minimum || width == KnobSize()) return 0;
    // Pixels per position, over a track one knob shorter than the window. At 272 wide with a 12
    // pixel knob and a range of 0 to 100 this is 2.6, so x 130 gives 50.
    const double unit = static_cast<double>(width - KnobSize()) / (static_cast<double>(maximum) - minimum);
    return TruncateToInt(x / unit);
}

// Needs the window, whose client size sets the scale. A knob's position marks its left edge: at
// 272 x 32 with 12 pixel knobs, position 50 lies at x 130 and 100 at x 260, ending flush with the
// right side. With an empty range every knob goes to x 0, which also keeps the "no position" value
// out of the product.
void CRangeControl::LayoutKnobs() {
    const auto [minimum, maximum] = GetRange();
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const int k = KnobSize();
    for (size_t j = 0; j < knobRects_.size(); ++j) {
        int x = 0;
        if (maximum != minimum)
            x = TruncateToInt(static_cast<double>(client.width - k) / (static_cast<double>(maximum) - minimum) *
                              positions_[j]);
        knobRects_[j] = {x, client.height - k, k, k};
    }
}

bool CRangeControl::Create(WindowHandle parent, const Bounds& bounds) {
    positions_ = ReadValue();
    if (!CWindow::Create(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, "", 0)) return false;
    // Only possible now: the client size exists once the window does.
    LayoutKnobs();
    Show(true);
    return true;
}

ThemeSize CRangeControl::GetPreferredSize() const { return {ScaledByDpi(272), ScaledByDpi(32)}; }

// The default is stored in packed form as well, so the knobs are recovered by reading the value
// back.
void CRangeControl::ResetToDefault() {
    if (EffectParamEntry* entry = FindBoundEntry(binding_, valueText_)) entry->value = entry->defaultValue;
    AskCore(kCmdApplyCanvasEffect, binding_);
    positions_ = ReadValue();
    LayoutKnobs();
    Redraw();
}

// Only a press on a knob starts a drag; elsewhere on the scale it changes nothing. Right and
// bottom edges are exclusive, and where rectangles overlap the knob with the lower index wins.
bool CRangeControl::OnLButtonDown(WindowHandle window, bool, int x, int y, uint32_t) {
    for (size_t j = 0; j < knobRects_.size(); ++j) {
        const Bounds& r = knobRects_[j];
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
            picked_ = static_cast<int>(j);
            pui::SetCapture(window);
            break;
        }
    }
    return true;
}

bool CRangeControl::OnLButtonUp(WindowHandle window, int, int, uint32_t) {
    picked_ = -1;
    if (pui::GetCapture() == window) pui::ReleaseCapture();
    return true;
}

// Ends the drag when the capture goes to another window and no button release arrives here.
void CRangeControl::OnCaptureChanged(WindowHandle, WindowHandle) { picked_ = -1; }

void CRangeControl::OnMouseMove(WindowHandle window, int x, int, uint32_t) {
    if (picked_ < 0 || pui::GetCapture() != window) return;
    const auto [minimum, maximum] = GetRange();
    const int p = PositionFromX(x);
    // A pointer beyond the range leaves the knob at its last accepted position.
    if (p < minimum || p > maximum) return;
    // One knob's width in positions, the distance neighbours must exceed: 12 pixels at 2.6 per
    // position give 4, so with the upper knob at 80 the lower one may reach 75 but not 76.
    const int gap = PositionFromX(KnobSize());
    int32_t& knob = positions_[static_cast<size_t>(picked_)];
    const int32_t old = knob;
    // The move is tried in place, then every neighbouring pair is tested. A failure restores the
    // old position through the reference and sends nothing to the core.
    knob = p;
    for (size_t j = 0; j + 1 < positions_.size(); ++j) {
        if (positions_[j] >= positions_[j + 1] - gap) {
            knob = old;
            return;
        }
    }
    WriteValue();
    LayoutKnobs();
    Redraw();
}

void CRangeControl::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid()) return;
    QPainter& painter = paint.Painter();
    const int width = paint.Width();
    const int height = paint.Height();
    const int k = KnobSize();

    DrawScaleCaption(painter, theme_, captionColor_, width, height, valueText_);

    // The vertical centre of the knobs, which sit on the window's bottom edge.
    const int y = height - k / 2;
    const int scaled = ScaledByDpi(1);
    DrawPercentScale(painter, {k, width - 2 * k, k, width - 2 * k, y}, ToQColor(trackColor_), scaled);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ToQColor(rangeColor_), 2 * scaled, Qt::SolidLine, Qt::FlatCap));
    // Drawn before the knobs, so they cover the ends of the line.
    painter.drawLine(knobRects_.front().x, y, knobRects_.back().x, y);
    painter.restore();

    // The square mark is inset by a quarter of the knob: a 12 pixel knob gets a 6 x 6 mark at
    // offset 3. For an even quarter the mark starts one pixel later and is one pixel smaller.
    const int q = k / 4;
    const int e = q % 2 == 0 ? 1 : 0;
    painter.setPen(Qt::NoPen);
    for (size_t j = 0; j < knobRects_.size(); ++j) {
        const Bounds& r = knobRects_[j];
        painter.setBrush(ToQColor(knobFillColor_));
        painter.drawEllipse(QRect(r.x, r.y, r.width, r.height));
        painter.fillRect(r.x + q + e, r.y + q + e, r.width - 2 * q - e, r.width - 2 * q - e, ToQColor(knobColors_[j]));
    }
}

}  // namespace ui
