#pragma once
// The "Quick Adjust" popup under the canvas panel's quick-adjust button: sliders for the most
// used canvas effects of the active scene (colour balance; contrast, brightness, saturation,
// gamma; sharpen, blur, skin smoother) in three groups, a reset button and a "Canvas Effects..."
// button that hands over to the full effects dialog. Each slider writes its effect through the
// core at once. Built once, on the first click of the button, then only shown and hidden: Enter
// changes nothing, Esc and the close button hide it. UI thread only.
//
//   ui::CWndAdjust adjust;                  // a member of the canvas panel
//   if (adjust.CreateDialogWindow() && adjust.Init()) adjust.SetSize(width, adjust.FilledHeight(), false);
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "view/button.h"
#include "view/dialog.h"
#include "view/slider_control.h"

namespace ui {

inline constexpr int kQuickAdjustWidth = 272;  // 96-DPI units
inline constexpr int kCmdQuickAdjustReset = 37018;

class CWndAdjust : public CDialog {
public:
    CWndAdjust();
    ~CWndAdjust() override;

    // The reset button, one slider per known effect entry of the active scene's canvas, the
    // separators and the effects button; the height they need becomes FilledHeight. Always true.
    bool Init();
    // Every slider reads its value from the core again (the active scene changed).
    void RefreshSliders();

    void OnPaint(WindowHandle window) override;
    // A slider's double click resets it; the reset button resets all; "Canvas Effects..." hides
    // the window and asks the main window for the effects dialog.
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // OK and Enter change nothing.
    void EndDialog(int code) override;
    // Esc and the close button hide the window.
    void Cancel() override;

    // Pixels, set by Init.
    int FilledHeight() const { return filledHeight_; }
    // Group name to its sliders, groups in name order, sliders in the canvas's effect order.
    const std::map<std::string, std::vector<std::unique_ptr<CSliderControl>>>& Groups() const { return groups_; }
    const std::vector<int>& SeparatorPositions() const { return separators_; }
    CButton& ResetButton() { return reset_; }
    CButton& EffectsButton() { return effects_; }

private:
    void AddSliders(const EffectParamDesc& effect);
    void ForEachSlider(const std::function<void(CSliderControl&)>& action) const;

    std::map<std::string, std::vector<std::unique_ptr<CSliderControl>>> groups_;
    std::vector<int> separators_;
    CButton reset_;
    CButton effects_;
    int filledHeight_ = 0;
};

}  // namespace ui
