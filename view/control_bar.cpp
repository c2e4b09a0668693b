/*
 * Lays out buttons and drop lists in one row and passes their commands on. Each added control goes
 * to the right of the last one, and the bar is resized to end just after it. The width asked for
 * at that time is stored beside the control, so FitWidth can narrow one control and later restore
 * it. The bar's window must exist before controls are added, since it is their parent and the
 * owner of their menu rows.
 */
#include "view/control_bar.h"

#include <algorithm>

#include "view/button.h"
#include "view/draw.h"
#include "view/drop_down.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
// Fractions are cut off: 6 at a scale of 125 is 7.5 and gives 7.
int Scaled(int value) { return static_cast<int>(value * (static_cast<float>(g_dpiScale) / 100.0f)); }
}  // namespace

CControlBar::CControlBar() = default;

CControlBar::~CControlBar() = default;

bool CControlBar::Create(WindowHandle parent, const Bounds& bounds) {
    return CWindow::Create(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, "ControlBar", 0);
}

void CControlBar::OnPaint(WindowHandle) { CPaintScope paint(*this); }

// Uses the controls' present widths, not the stored ones. At scale 100, two buttons of 24 give 6 +
// 28 + 28 = 62.
int CControlBar::NextX() const {
    int x = Scaled(6);
    for (const auto& control : controls_) x += Scaled(4) + control->GetBoundsInParent().width;
    return x;
}

// The argument is the whole new width, not an increase, so the bar can shrink too.
void CControlBar::Widen(int width) {
    const Bounds bar = GetBoundsInParent();
    SetWindowRect({bar.x, bar.y, bar.x + width, bar.y + bar.height});
}

void CControlBar::AddButton(int commandId, const char* iconName, const std::vector<BarMenuEntry>* menuEntries) {
    const int x = NextX();
    const int side = Scaled(24);
    auto button = std::make_unique<CButton>(commandId);
    button->SetIconName(iconName ? iconName : "");
    button->SetIconPlacement(kIconCentred);
    button->SetBackgroundColor(backgroundColorId_);
    button->SetHighlightColorId(highlightColorId_);
    button->SetHoverTracking(true);
    button->SetHoverColorId(backgroundColorId_);
    // The border takes a colour value, not a colour id, so it keeps the theme colour of this
    // moment.
    button->SetHoverBorder(1, theme_ ? theme_->GetColor(highlightColorId_) : 0);
    if (menuEntries) {
        for (const BarMenuEntry& entry : *menuEntries) {
            if (entry.kind == kBarMenuHeader)
                button->Menu().AddHeader(entry.text);
            else if (entry.kind == kBarMenuSeparator)
                button->Menu().AddSeparator();
            else
                button->Menu().AddItem(entry.text, entry.iconName, entry.kind, window_);
        }
    }
    button->Create(window_, {x, Scaled(6), side, side});
    controls_.push_back(std::move(button));
    // Both lists must grow together, because FitWidth pairs them by index.
    addedWidths_.push_back(side);
    Widen(x + side + Scaled(6));
}

void CControlBar::AddDropList(int commandId, const std::vector<std::string>& texts, int width, int height) {
    const int x = NextX();
    auto list = std::make_unique<CDropList>(commandId);
    list->SetItems(texts);
    // Its field as high as the buttons; `height`, as a combo box's height on Windows, counts the
    // list that drops down too.
    list->Create(window_, {x, Scaled(6), width, Scaled(24)});
    pui::SetWindowBounds(list->Handle(), {x, Scaled(6), width, height});
    controls_.push_back(std::move(list));
    addedWidths_.push_back(width);
    Widen(x + width + Scaled(6));
}

// Starts from the stored widths on each call, so earlier narrowing does not add up. At scale 100,
// widths 24, 24 and 120 need 188. Asked for 160, the excess is 28 and a flexible 120 becomes 92.
// With a narrowest width of 100 it stops there and 168 is returned, more than was asked for.
int CControlBar::FitWidth(int width, int flexibleId, int narrowest) {
    int natural = Scaled(6);
    for (const int added : addedWidths_) natural += added + Scaled(4);
    natural += Scaled(2);  // the last gap is the bar's right inset, 6
    const int excess = std::max(0, natural - width);
    int x = Scaled(6);
    for (size_t i = 0; i < controls_.size(); ++i) {
        CControl& control = *controls_[i];
        int w = addedWidths_[i];
        // The inner minimum keeps a control that was added narrower than the limit from being
        // widened to it.
        if (control.CommandId() == flexibleId) w = std::max(std::min(w, narrowest), w - excess);
        const Bounds at = control.GetBoundsInParent();
        if (at.x != x || at.width != w) pui::SetWindowBounds(control.Handle(), {x, at.y, w, at.height});
        x += w + Scaled(4);
    }
    const int fitted = x - Scaled(4) + Scaled(6);
    Widen(fitted);
    return fitted;
}

CControl* CControlBar::FindFirst(int commandId) const {
    for (const auto& control : controls_) {
        if (control->CommandId() == commandId) return control.get();
    }
    return nullptr;
}

void CControlBar::SetButtonChecked(int commandId, bool checked) {
    if (CControl* control = FindFirst(commandId)) {
        control->SetChecked(checked);
        control->Redraw();
    }
}

// Menu choices arrive here too, since the bar owns the rows, and go on to the target when no
// control has their id. A menu entry must not share its id with a bar button that has a menu, or
// choosing it would open that menu instead of sending the command.
void CControlBar::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (id == 0) return;
    if (CControl* owner = FindFirst(id); owner && owner->HasMenu()) {
        owner->ShowMenu(0);
        return;
    }
    const WindowHandle target = commandWindow_ != pui::kNoWindow ? commandWindow_ : pui::GetParent(window);
    SendCommand(target, static_cast<uint32_t>(id), static_cast<uint32_t>(notifyCode), control);
}

}  // namespace ui
