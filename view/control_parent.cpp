/*
 * Works in two stages: templates become control objects first, and the objects get windows later.
 * CreateControls sends each template through CreateControl, BuildControl and ControlOfKind, and
 * the result is filed in controls_ by its 16-bit id or in unnamed_. ShowControls then walks those
 * two stores, and ShowControl creates the windows still missing. Controls in kept_ are reached by
 * neither the lookups nor ShowControls; they are held so that pointers handed out earlier stay
 * valid.
 */
#include "view/control_parent.h"

#include "view/button.h"
#include "view/drop_down.h"
#include "view/edit.h"
#include "view/label.h"
#include "view/preview.h"
#include "view/tabbed_panel.h"
#include "view/theme.h"

namespace ui {

namespace {
constexpr int kTemplateFont = 72;
constexpr int kLabelFont = 68;
constexpr int kHeadlineFont = 73;
constexpr int kHeadlineTextColor = 26;
constexpr int kLabelAbove = 22;  // the label's top above the control's
constexpr int kLabelHeight = 16;
constexpr int kSuffixGap = 6;
constexpr int kSuffixDrop = 7;

// Truncates: at 125 % a value of 22 becomes 27. Position and size are scaled separately, so a
// right edge can land a pixel short of the scaled edge.
int ScaleLayout(int value) { return static_cast<int>(value * g_dpiScale / 100.0); }

// fontId takes effect for edits, drop boxes and drop lists; the other kinds keep the font their
// own class starts with.
std::unique_ptr<CControl> ControlOfKind(uint32_t kind, int id, int fontId) {
    switch (kind) {
    case kControlEdit: {
        auto edit = std::make_unique<CEdit>(id);
        edit->SetFontId(fontId);
        return edit;
    }
    case kControlLabel: return std::make_unique<CLabel>();
    case kControlButton: return std::make_unique<CButton>(id);
    case kControlCheckButton: {
        auto check = std::make_unique<CButton>(id);
        check->SetIconName("IDI_CHECKOFF");
        check->SetIconPlacement(kIconCentred);
        check->UseCheckOnIcon();
        return check;
    }
    case kControlDropBox: return std::make_unique<CDropBox>(id, fontId);
    case kControlDropList: {
        auto list = std::make_unique<CDropList>(id);
        list->SetFontId(fontId);
        return list;
    }
    case kControlTabbedPanel: return std::make_unique<CTabbedPanel>();
    case kControlPreview: return std::make_unique<CPreview>();
    default: return nullptr;  // kind 6 makes nothing either
    }
}
}  // namespace

CControlParent::CControlParent() = default;

CControlParent::~CControlParent() = default;

int CControlParent::GetControlBackgroundColor() const { return 21; }

// The recursion for label and suffix ends after one level because both inner calls pass null for
// the two texts. The caller owns the result, which is not yet filed anywhere.
std::unique_ptr<CControl> CControlParent::BuildControl(uint32_t kind, int id, const std::string& text,
                                                       const ControlLayout& layout, int fontId, const char* labelText,
                                                       const char* suffixText) const {
    std::unique_ptr<CControl> control = ControlOfKind(kind, id, fontId);
    if (!control) return nullptr;
    // Virtual, so an owner can recolour its controls by overriding it. With one id for background
    // and highlight, selection does not change the fill AnswerControlColors picks until one of the
    // two is set differently.
    const int colorId = GetControlBackgroundColor();
    control->SetBackgroundColor(colorId);
    control->SetHighlightColorId(colorId);
    control->SetCommandId(id);
    control->SetText(text);
    control->SetLayout(layout);
    if (labelText) {
        // A control at y 100 gets its label at y 78, ending at 94, which leaves 6 units free. An
        // empty text still makes a label; null makes none.
        const ControlLayout above{layout.x, layout.y - kLabelAbove, layout.width, kLabelHeight};
        control->SetLabelControl(BuildControl(kControlLabel, 0, labelText, above, kLabelFont, nullptr, nullptr));
    }
    if (suffixText) {
        // For a control at x 10, y 10 and 120 wide, the suffix starts at x 136, y 17.
        const ControlLayout right{layout.x + layout.width + kSuffixGap, layout.y + kSuffixDrop, layout.width,
                                  kLabelHeight};
        control->SetSuffixControl(BuildControl(kControlLabel, 0, suffixText, right, kLabelFont, nullptr, nullptr));
    }
    return control;
}

CControl* CControlParent::CreateControl(uint32_t kind, int id, const std::string& text, const ControlLayout& layout,
                                        bool registerControl, int fontId, const char* labelText,
                                        const char* suffixText) {
    std::unique_ptr<CControl> control = BuildControl(kind, id, text, layout, fontId, labelText, suffixText);
    // Taken before the move, because the unique_ptr is empty once a store has the control.
    CControl* made = control.get();
    if (!made) return nullptr;
    // The low 16 bits alone count as the id, here and in SetControl: 65536 counts as 0 and goes to
    // unnamed_, and -1 is filed under 65535.
    if (!registerControl)
        kept_.push_back(std::move(control));
    else if (static_cast<uint16_t>(id) != 0)
        SetControl(id, std::move(control));
    else
        unnamed_.push_back(std::move(control));
    return made;
}

// A second run replaces the controls with ids, moving the old objects to kept_, and adds another
// copy of each unnamed one.
void CControlParent::CreateControls() {
    for (const ControlTemplate& item : templates_)
        CreateControl(item.kind, item.controlId, item.text, item.layout, true, kTemplateFont, nullptr, nullptr);
    StyleHeadlines();
}

// Ends at the first id without a control: with 8192, 8193 and 8195 present, 8195 keeps its
// ordinary look. The id decides, not the kind.
void CControlParent::StyleHeadlines() {
    for (int id = kFirstHeadlineId;; ++id) {
        CControl* control = FindControl(id);
        if (!control) return;
        // Compared before the text colour changes. Equal ids mean the control has no selected
        // colour of its own, so it follows the headline colour; a different one is left alone.
        if (control->SelectedTextColorId() == control->TextColorId()) control->SetSelectedTextColorId(kHeadlineTextColor);
        control->SetTextColorId(kHeadlineTextColor);
        control->SetFontId(kHeadlineFont);
        control->Redraw();
    }
}

std::unique_ptr<CControl> CControlParent::SetControl(int id, std::unique_ptr<CControl> control) {
    const auto key = static_cast<uint16_t>(id);
    const auto it = controls_.find(key);
    if (!control) {
        if (it == controls_.end()) return nullptr;
        std::unique_ptr<CControl> removed = std::move(it->second);
        controls_.erase(it);
        return removed;
    }
    if (it != controls_.end()) {
        kept_.push_back(std::move(it->second));
        it->second = std::move(control);
    } else {
        controls_.emplace(key, std::move(control));
    }
    return nullptr;
}

CControl* CControlParent::FindControl(int id) const {
    const auto it = controls_.find(static_cast<uint16_t>(id));
    return it == controls_.end() ? nullptr : it->second.get();
}

CControl* CControlParent::FindControlByWindow(WindowHandle window) const {
    // Controls not yet shown report kNoWindow too, so without this test the first of them would
    // match.
    if (window == platform::ui::kNoWindow) return nullptr;
    for (const auto& [id, control] : controls_) {
        if (control->Handle() == window) return control.get();
    }
    for (const auto& control : unnamed_) {
        if (control->Handle() == window) return control.get();
    }
    return nullptr;
}

bool CControlParent::DeleteControl(int id) {
    const auto it = controls_.find(static_cast<uint16_t>(id));
    if (it == controls_.end()) return false;
    // Destroys the control, so pointers from CreateControl or FindControl dangle afterwards.
    // SetControl with null takes it out alive instead.
    controls_.erase(it);
    return true;
}

bool CControlParent::ShowControl(CControl* control) {
    if (!control) return false;
    // The layout is read only while there is no window; a later call just shows the window where
    // it is.
    if (control->Handle() == platform::ui::kNoWindow) {
        ControlLayout layout;
        control->GetLayout(layout);
        const Bounds scaled{ScaleLayout(layout.x), ScaleLayout(layout.y), ScaleLayout(layout.width),
                            ScaleLayout(layout.height)};
        const WindowHandle parent = GetParentWindow();
        if (parent != platform::ui::kNoWindow) control->Create(parent, scaled);
    }
    // Label and suffix follow once the control has its window, and the recursion ends at their
    // null pointers. The result is true even when no window could be made, as when the parent has
    // none yet.
    if (control->Handle() != platform::ui::kNoWindow) {
        control->Show(true);
        ShowControl(control->LabelControl());
        ShowControl(control->SuffixControl());
    }
    return true;
}

bool CControlParent::ShowControls() {
    for (const auto& [id, control] : controls_) ShowControl(control.get());
    for (const auto& control : unnamed_) ShowControl(control.get());
    return true;
}

bool CControlParent::GetControlText(int id, std::string& text) const {
    text.clear();
    const CControl* control = FindControl(id);
    if (!control) return false;
    control->GetText(text);
    return true;
}

bool CControlParent::SetControlItems(int id, const std::vector<std::pair<std::string, std::string>>& pairs) {
    CControl* control = FindControl(id);
    if (!control) return false;
    control->SetItemPairs(pairs);
    return true;
}

bool CControlParent::SetControlText(int id, const std::string& text) {
    CControl* control = FindControl(id);
    if (!control) return false;
    control->SetText(text);
    return true;
}

LResult AnswerControlColors(const CControlParent& parent, CTheme* theme, platform::ui::ControlColors* colors,
                            WindowHandle child) {
    const CControl* control = parent.FindControlByWindow(child);
    if (!control || !theme) return 0;
    const int fill = control->IsSelected() ? control->HighlightColorId() : control->BackgroundColorId();
    if (colors) {
        // The mask drops the top byte and leaves the 24 colour bits. Fill and brush come from the
        // same colour id, so the text background matches the area around it.
        colors->background = colors->brush = theme->GetColor(fill) & 0xFFFFFF;
        colors->text = theme->GetColor(control->TextColorId()) & 0xFFFFFF;
    }
    return reinterpret_cast<LResult>(theme->GetBrush(fill));
}

}  // namespace ui
