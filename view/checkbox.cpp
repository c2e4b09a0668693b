/*
 * Draws a tick box with a caption and ties its state to one effect record held in effect_.
 * Creation, a click and a reset all end with that record read back from the core, and painting
 * takes both the box image and the caption from it. No separate checked flag exists to fall out of
 * step.
 */
#include "view/checkbox.h"

#include "view/draw.h"
#include "view/effect_binding.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kTextPadding = 103;
}  // namespace

CCheckbox::CCheckbox() = default;

CCheckbox::~CCheckbox() = default;

bool CCheckbox::Create(WindowHandle parent, const Bounds& bounds) {
    AskCore(kCmdGetCanvasEffect, effect_);
    // SS_NOTIFY lets the static window receive mouse input; without it clicks would pass through
    // to the parent.
    return CWindow::Create(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, "", 0);
}

bool CCheckbox::IsChecked() const { return effect_.enabled != 0; }

ThemeSize CCheckbox::GetPreferredSize() const { return {240, 32}; }

bool CCheckbox::OnLButtonUp(WindowHandle, int, int, uint32_t) {
    effect_.enabled = effect_.enabled ? 0 : 1;
    ApplyAndReadBack();
    return true;
}

void CCheckbox::ResetToDefault() {
    effect_.enabled = default_ ? 1 : 0;
    ApplyAndReadBack();
}

void CCheckbox::ApplyAndReadBack() {
    AskCore(kCmdApplyCanvasEffect, effect_);
    AskCore(kCmdGetCanvasEffect, effect_);
    Redraw();
}

std::string CCheckbox::CaptionText() const {
    return std::string(IsChecked() ? "Disable " : "Enable ") + "\"" + effect_.name + "\" effect";
}

void CCheckbox::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    // Sizes follow the DPI scale: at 150 the margin is 3, so in a control 48 high the box is 42
    // square and the caption starts at 48 plus the theme padding.
    const float s = static_cast<float>(g_dpiScale) / 100.0f;
    const int margin = static_cast<int>(2 * s);
    const int height = paint.Height();
    const int pad = theme_->GetSize(kTextPadding).cx;
    const bool checked = IsChecked();

    const QImage* box = theme_->GetImage(checked ? "IDI_CHECKON" : "IDI_CHECKOFF");
    if (box) painter.drawImage(QRect(margin, margin, height - 2 * margin, height - 2 * margin), *box);
    DrawControlText(painter, theme_->GetFont(fontId_).Font(), ToQColor(theme_->GetColor(textColorId_)),
                    QRect(height + pad, 0, paint.Width() - (height + pad), height), CaptionText(), kAlignLeft, true);
}

}  // namespace ui
