#pragma once
// A page of a tabbed dialog (effect pages, the parameter editor, settings pages): a control
// that is also a control container, so its controls become child windows of the page. Its
// caption is drawn at the top; WM_PANEL_CHANGED from its controls goes on to its parent, and
// WM_PANEL_SET_EFFECT (lParam an EffectParamDesc*, or 0) binds an effect. The hosting dialog
// calls Save when it is confirmed and Revert when it is cancelled. UI thread only.
#include <string>

#include "base/effect_param_desc.h"
#include "view/control.h"
#include "view/control_parent.h"

namespace ui {

class CPanel : public CControl, public CControlParent {
public:
    // Page ids of tab pages are 0xD000 + n, the ids of their tabs.
    CPanel(const std::string& caption, int pageId);
    ~CPanel() override;

    using CControl::Create;
    // A "Static" child at the bounds (pixels), shown at once.
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    void OnPaint(WindowHandle window) override;
    // The colours of the child control with that window; 0 for any other window.
    LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                           int type) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

    WindowHandle GetParentWindow() const override { return Handle(); }

    virtual void SetEffect(EffectParamDesc* effect);
    virtual void Save();
    virtual void Revert();

    int LeftMargin() const { return leftMargin_; }
    int TopMargin() const { return topMargin_; }

protected:
    int leftMargin_;
    int topMargin_;
    int rightMargin_;
    int bottomMargin_;
};

}  // namespace ui
