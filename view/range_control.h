#pragma once
// A percent scale with two or three knobs whose positions (0 to 100) travel packed into the
// value of one effect parameter (the transfer effects' bands). Bound like the slider
// (slider_control.h): the owner copies the effect's description into the binding and sets the
// caption before Create; every accepted move of a knob writes the packed value to the core.
// UI thread only.
//
// Packing: one byte per knob, the last knob in the lowest byte, every byte above them 0xFF,
// taken as a signed 32-bit number (so negative) and stored as a float plus the parameter's
// minimum: knobs 20 and 80 give 0xFFFF1450 = -60336. Reading subtracts the minimum again.
#include <cstdint>
#include <utility>
#include <vector>

#include "base/effect_param_desc.h"
#include "view/control.h"

namespace ui {

class CRangeControl : public CControl {
public:
    // 2 or 3 knobs; any other count throws CKVExcept.
    explicit CRangeControl(int knobCount);
    ~CRangeControl() override;

    using CControl::Create;
    // Reads the knobs from the core, then makes the window, lays the knobs out and shows it.
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCaptureChanged(WindowHandle window, WindowHandle gaining) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    // 272 x 32, scaled.
    ThemeSize GetPreferredSize() const override;
    // The bound parameter back to its default, applied, then the knobs read back.
    void ResetToDefault() override;

    // The knob positions in the core's value (0x80000000 each without a bound parameter).
    std::vector<int32_t> ReadValue();
    // Packs the positions into the bound parameter and applies the binding.
    void WriteValue();
    void MarkOtherParamsUnused();
    // The whole-number range of the effect's first parameter; (0, 0) without a bound one.
    std::pair<int, int> GetRange();
    // The position under a client x; 0 while the range or the track is empty.
    int PositionFromX(int x);
    void LayoutKnobs();

    const std::vector<int32_t>& Positions() const { return positions_; }
    const std::vector<Bounds>& KnobRects() const { return knobRects_; }
    void SetBinding(const EffectParamDesc& binding) { binding_ = binding; }
    const EffectParamDesc& Binding() const { return binding_; }
    void SetKnobColor(size_t knob, uint32_t color) { knobColors_.at(knob) = color; }

private:
    int KnobSize() const;
    int32_t PackedValue() const;

    int knobCount_;
    std::vector<int32_t> positions_;
    std::vector<Bounds> knobRects_;
    std::vector<uint32_t> knobColors_;
    int picked_ = -1;  // index of the knob being dragged
    uint32_t knobFillColor_;
    uint32_t trackColor_;
    uint32_t captionColor_;
    uint32_t rangeColor_;
    EffectParamDesc binding_;
};

}  // namespace ui
