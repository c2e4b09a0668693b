#pragma once
// The parameter editor of the canvas effects dialog: bound to one effect description (a pointer
// into a gallery page's working list, not owned), it shows one control per adjustable
// parameter, each writing its parameter to the core as it moves: a check box for an effect
// without parameters; for a parameter whose value carries 0xFFFF in its top 16 bits a two-knob
// range, 0xFF in its top 8 bits a three-knob range, any other a slider. Parameters without a
// name, with step 0 or with an empty range (the core's text and list properties) get none.
// A double-click on a control puts that parameter back to its default; the reset button in
// the top-right corner (command 37018) puts back every one. UI thread only.
#include <memory>
#include <vector>

#include "base/effect_param_desc.h"
#include "view/button.h"
#include "view/panel.h"

namespace ui {

inline constexpr int kEffectEditId = 37015;
inline constexpr int kCmdResetEffects = 37018;

class CPanelEffectEdit : public CPanel {
public:
    CPanelEffectEdit();
    ~CPanelEffectEdit() override;

    using CPanel::Create;
    // The panel's window, then its reset button (hidden until there are controls).
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    // Binds the description (or none) and builds its controls.
    void SetEffect(EffectParamDesc* effect) override;
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    // Deletes the controls and hides the reset button.
    void ClearControls();
    // The bound description's controls, laid out top to bottom.
    void Rebuild();

    EffectParamDesc* Effect() const { return effect_; }
    const std::vector<std::unique_ptr<CControl>>& EffectControls() const { return controls_; }
    CButton& ResetButton() { return resetButton_; }

private:
    EffectParamDesc* effect_ = nullptr;
    std::vector<std::unique_ptr<CControl>> controls_;
    CButton resetButton_;
};

// The control an entry of an effect with parameters gets; null for one that gets none.
std::unique_ptr<CControl> MakeParamControl(const EffectParamDesc& effect, const EffectParamEntry& entry);

}  // namespace ui
