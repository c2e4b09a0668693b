/*
 * Turns one effect description into a column of controls under the effect's name. SetEffect stores
 * the pointer and has Rebuild drop the old controls, then make, place and show the new ones. The
 * panel owns the controls but not the description, which painting and rebuilding read through the
 * pointer, so it must stay alive until another one or null is bound. Create has to come before
 * SetEffect, because the controls are made inside the panel's window.
 */
#include "view/dialogs/panel_effect_edit.h"

#include <QPainter>

#include "view/checkbox.h"
#include "view/draw.h"
#include "view/effect_binding.h"
#include "view/range_control.h"
#include "view/slider_control.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kGapSize = 103;
constexpr int kNameFont = 72;
constexpr int kNameColor = 47;
constexpr uint32_t kTwoKnobMark = 0xFFFF0000u;
constexpr uint32_t kThreeKnobMark = 0xFF000000u;

// A template because the binding is set on the concrete control type; the callers then hand the
// result on as a CControl.
template <class C>
std::unique_ptr<C> Bound(std::unique_ptr<C> control, const EffectParamDesc& effect, const std::string& name) {
    control->SetBinding(effect);
    control->SetName(name);
    control->SetText(name);
    return control;
}
}  // namespace

std::unique_ptr<CControl> MakeParamControl(const EffectParamDesc& effect, const EffectParamEntry& entry) {
    if (entry.name.empty() || entry.step == 0 || entry.minimum == entry.maximum) return nullptr;
    const auto bits = static_cast<uint32_t>(TruncateToInt(entry.value));
    // The two-knob mark has to be tested first, since 0xFFFF in the top 16 bits also satisfies the
    // three-knob test. 0xFFFF1020 gives two knobs; 0xFF204060 fails here and gives three below.
    if ((bits & kTwoKnobMark) == kTwoKnobMark)
        return Bound(std::make_unique<CRangeControl>(2), effect, entry.name);
    if ((bits & kThreeKnobMark) == kThreeKnobMark)
        return Bound(std::make_unique<CRangeControl>(3), effect, entry.name);
    return Bound(std::make_unique<CSliderControl>(), effect, entry.name);
}

CPanelEffectEdit::CPanelEffectEdit() : CPanel("", kEffectEditId), resetButton_(kCmdResetEffects) {}

CPanelEffectEdit::~CPanelEffectEdit() { ClearControls(); }

bool CPanelEffectEdit::Create(WindowHandle parent, const Bounds& bounds) {
    if (!CPanel::Create(parent, bounds)) return false;
    const int right = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const int gap = theme_ ? theme_->GetSize(kGapSize).cy : 0;
    // The button is a 12-unit square scaled by the DPI percentage: at 150 it is 18 pixels. With a
    // client width of 400 and a gap of 10 it spans 372 to 390 across and 10 to 28 down.
    const int size = static_cast<int>(12 * g_dpiScale / 100.0);
    resetButton_.SetBackgroundColor(backgroundColorId_);
    resetButton_.SetIconName("IDI_RESET");
    resetButton_.SetIconPlacement(kIconStretched);
    resetButton_.CreateButton(window_, {right - gap - size, gap, right - gap, gap + size});
    resetButton_.Show(false);
    return true;
}

void CPanelEffectEdit::SetEffect(EffectParamDesc* effect) {
    effect_ = effect;
    Rebuild();
    Redraw();
}

void CPanelEffectEdit::ClearControls() {
    controls_.clear();
    // The button has no window before Create, and the destructor comes here even for a panel that
    // was never created.
    if (resetButton_.Handle() != pui::kNoWindow) resetButton_.Show(false);
}

void CPanelEffectEdit::Rebuild() {
    ClearControls();
    if (!effect_) return;
    if (effect_->entries.empty()) {
        auto check = std::make_unique<CCheckbox>();
        check->SetEffect(*effect_);
        check->SetName(effect_->name);
        check->SetText(effect_->name);
        controls_.push_back(std::move(check));
    } else {
        for (const EffectParamEntry& entry : effect_->entries)
            if (auto control = MakeParamControl(*effect_, entry)) controls_.push_back(std::move(control));
    }
    const int gap = theme_ ? theme_->GetSize(kGapSize).cy : 0;
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    // Five gaps at the top leave room for the name and the reset button. With a gap of 10 and
    // controls 30 high the rows start at 50, 100 and 150; without a theme the gap is 0 and they
    // touch.
    int y = 5 * gap;
    for (const auto& control : controls_) {
        const int height = control->GetPreferredSize().cy;
        control->SetBackgroundColor(backgroundColorId_);
        control->Create(window_, {0, y, width, height});
        control->Show(true);
        y += 2 * gap + height;
    }
    // An effect whose entries were all passed over has nothing to reset, so the button stays
    // hidden.
    if (!controls_.empty() && resetButton_.Handle() != pui::kNoWindow) resetButton_.Show(true);
}

void CPanelEffectEdit::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_ || !effect_) return;
    QPainter& painter = paint.Painter();
    if (const QFont* font = theme_->GetFont(kNameFont).Font()) painter.setFont(*font);
    painter.setPen(ToQColor(theme_->GetColor(kNameColor)));
    painter.drawText(QRect(0, 0, paint.Width(), paint.Height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromStdString(effect_->name));
}

void CPanelEffectEdit::OnCommand(WindowHandle, int id, WindowHandle control, int notifyCode) {
    if (notifyCode == pui::STN_DBLCLK) {
        for (const auto& owned : controls_) {
            // The control is matched by its window handle, not by the command id. A double-click
            // that matches no control here falls through to the reset test below.
            if (owned->Handle() != control) continue;
            owned->ResetToDefault();
            return;
        }
    }
    if (id == kCmdResetEffects)
        for (const auto& owned : controls_) owned->ResetToDefault();
}

}  // namespace ui
