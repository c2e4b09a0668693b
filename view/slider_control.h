#pragma once
// The effect slider: a horizontal percent scale bound to one parameter of a canvas effect,
// which it reads and writes through the core on every step of a drag. The owner copies the
// effect's description into the binding and sets the caption (the parameter's name, or the
// effect's name for its first parameter) before Create. A double click reaches the parent as
// WM_COMMAND with notify code 1 (STN_DBLCLK); owners answer it with ResetToDefault. UI thread
// only.
//
//   ui::CSliderControl slider;
//   slider.SetText("Amount");
//   slider.SetBinding(vignette);
//   slider.Create(panel, {0, 0, 272, 32});
//
// Knob positions map to values by one of three curves chosen by the effect's first parameter:
// linear for small ranges and angles, bipolar (fine steps around the middle) for parameters
// that go below 0 or rest above it, quadratic (fine steps near 0) otherwise.
#include <cstdint>

#include "base/effect_param_desc.h"
#include "view/control.h"

namespace ui {

class CSliderControl : public CControl {
public:
    CSliderControl();
    ~CSliderControl() override;

    using CControl::Create;
    // Reads the position from the core (the stored one, else the value as a percent), then
    // makes the window and shows it.
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    // 272 x 32, scaled.
    ThemeSize GetPreferredSize() const override;
    // The bound parameter back to its default (no curve), applied, then read back. Without a
    // bound parameter the binding is applied unchanged.
    void ResetToDefault() override;

    // The position under the client x (0 near the left end, 100 past the right), applied.
    void TrackMouse(int x);
    // Sets the bound parameter to the curve's value of the position and applies the binding.
    void ApplyPosition(int position);
    // The bound parameter's stored position from the core; EffectParamEntry::kNoPosition
    // without one.
    int32_t RefreshValue();
    // The position read from the core again (as Create does), then redrawn.
    void Reload();
    // The bound parameter's value as a percent of its range; 0 without a bound parameter or
    // for an empty range.
    int GetPercent();
    void MarkOtherParamsUnused();

    int Position() const { return position_; }
    void SetBinding(const EffectParamDesc& binding) { binding_ = binding; }
    const EffectParamDesc& Binding() const { return binding_; }
    void SetKnobColor(uint32_t color) { knobColor_ = color; }
    void SetMarkColor(uint32_t color) { markColor_ = color; }
    void SetValueColor(uint32_t color) { valueColor_ = color; }
    void SetTrackColor(uint32_t color) { trackColor_ = color; }
    void SetCaptionColor(uint32_t color) { captionColor_ = color; }

private:
    // The stored position from the core, else the value as a percent.
    void LoadPosition();
    int32_t position_ = 50;
    uint32_t knobColor_;
    uint32_t markColor_;
    uint32_t valueColor_;
    uint32_t trackColor_;
    uint32_t captionColor_;
    EffectParamDesc binding_;
};

// The curve: the percent u (0 to 100) of the parameter's range that knob position p (0 to 100)
// stands for, chosen by the range, minimum and default of the effect's first parameter.
int SliderCurvePercent(int position, const EffectParamEntry& curveEntry);

}  // namespace ui
