#pragma once
// The effects dialog's "Transitions" page: a tile per scene transition of the canvas's
// "Transition" effect; a click sets it for the active scene, and the "Apply to all scenes" link
// sets the checked one for every scene, which Cancel then keeps. UI thread only.
#include "view/dialogs/choice_page.h"

namespace ui {

inline constexpr int kApplyToAllScenesLink = 37019;

class CPanelTransitions : public CChoicePage {
public:
    CPanelTransitions();

    // The tiles, their pictures and the current one checked; then the link's look.
    bool ShowControls() override;
    // A tile's click (command 1536) selects it; the link (37019) applies to all scenes.
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // Checks the tile alone and sets its transition on the active scene.
    void SelectTile(int id);
    // The checked transition on every scene, kept for Cancel, and a box that says so.
    void ApplyToAllScenes();
};

}  // namespace ui
