#pragma once
// A check box bound to one canvas effect: checked while the effect is enabled. A click flips
// the effect's flag, applies it (CMD_APPLY_CANVAS_EFFECT) and reads it back from the core
// (CMD_GET_CANVAS_EFFECT), so the box always shows the core's state. UI thread only.
#include "base/effect_param_desc.h"
#include "view/control.h"

namespace ui {

class CCheckbox : public CControl {
public:
    CCheckbox();
    ~CCheckbox() override;

    // Refreshes the bound effect from the core, then makes the window.
    using CControl::Create;
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    bool IsChecked() const override;
    void OnPaint(WindowHandle window) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    ThemeSize GetPreferredSize() const override;
    // Back to the default flag, applied and read back.
    void ResetToDefault() override;

    void SetEffect(const EffectParamDesc& effect) { effect_ = effect; }
    const EffectParamDesc& Effect() const { return effect_; }
    void SetDefault(bool enabled) { default_ = enabled; }
    // "Enable "<name>" effect", or "Disable ..." while checked.
    std::string CaptionText() const;

private:
    void ApplyAndReadBack();

    bool default_ = false;
    EffectParamDesc effect_;
};

}  // namespace ui
