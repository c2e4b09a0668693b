/*
 * Turns clicks on the transition tiles and on the link below them into core commands. A tile's
 * click reaches SelectTile, which sends the choice for the active scene; the link's click reaches
 * ApplyToAllScenes, which takes whichever tile is checked at that moment. The two differ in how
 * they treat kept_, the state Cancel goes back to: the first leaves it alone, the second changes
 * it before sending.
 */
#include "view/dialogs/panel_transitions.h"

#include "base/protocol/codes.h"
#include "platform/ui/message_box.h"
#include "view/mainwindow/core_requests.h"
#include "view/preview.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kLinkTextColor = 29;
constexpr int kPageLeftMargin = 12;  // the page's left margin, 96-DPI units
}  // namespace

CPanelTransitions::CPanelTransitions() : CChoicePage("Transitions", 0xD005, "transition") {
    // Below the tiles, above the bottom of the 668-high page.
    SetTemplates({{kControlLabel, "Apply to all scenes", static_cast<int16_t>(kApplyToAllScenesLink),
                   {kPageLeftMargin, 600, 240, 28}}});
}

bool CPanelTransitions::ShowControls() {
    if (!CChoicePage::ShowControls()) return false;
    if (CControl* link = FindControl(kApplyToAllScenesLink)) {
        link->SetAlignment(kAlignLeft);
        link->SetStyle(1);
        link->SetTextColorId(kLinkTextColor);
        link->Redraw();
    }
    return true;
}

void CPanelTransitions::OnCommand(WindowHandle, int id, WindowHandle, int notifyCode) {
    // For a preview click the tile's id comes in notifyCode, since id is taken by the command
    // itself.
    if (id == static_cast<int>(kPreviewClicked))
        SelectTile(notifyCode);
    else if (id == kApplyToAllScenesLink)
        ApplyToAllScenes();
}

void CPanelTransitions::SelectTile(int id) {
    const CControl* tile = CheckOnly(id);
    if (!tile) return;
    // Works on a copy so that kept_ stays as it was.
    EffectParamDesc chosen = kept_;
    SetSelected(chosen, tile->Text());
    CoreCommand(kestrava::CMD_APPLY_CANVAS_EFFECT, &chosen);
}

void CPanelTransitions::ApplyToAllScenes() {
    const CControl* checked = nullptr;
    for (const auto& [id, control] : Controls())
        if (control->IsChecked()) {
            checked = control.get();
            break;
        }
    // With no tile checked nothing is sent and no box appears.
    if (!checked) return;
    const std::string transition = checked->Text();
    SetSelected(kept_, transition);
    EffectParamDesc all = kept_;
    CoreCommand(kestrava::CMD_APPLY_CANVAS_EFFECT_ALL_SCENES, &all);
    pui::MessageBox(pui::kNoWindow, "Transition effect for all scenes is set to \"" + transition + "\".", "Kestrava",
                    pui::MB_ICONINFORMATION);
}

}  // namespace ui
