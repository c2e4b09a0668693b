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
#include "view/theme.h"

namespace ui {

// The command ids of gallery tiles: 1536 + n for the n-th tile.
inline constexpr int kFirstTileId = 1536;
inline constexpr int kLastTileId = 2535;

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

    // Places the tiles 1536, 1537, ... (up to the first id without a control, at most 2535) in
    // rows from (left margin, 2 x top margin), as many to a row as fit inside the right margin.
    void LayoutTiles();
    // The size of a gallery tile in pixels: a 16:9 picture int(160 s) wide with room below it
    // for its caption (160 x 130 at 96 DPI).
    ThemeSize TileSize() const;

    int LeftMargin() const { return leftMargin_; }
    int TopMargin() const { return topMargin_; }

protected:
    int leftMargin_;
    int topMargin_;
    int rightMargin_;
    int bottomMargin_;
};

}  // namespace ui
