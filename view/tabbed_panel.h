#pragma once
// A control showing one of several pages (CPanel) with a column of tab buttons on its left; a
// click on a tab shows its page. Pages carry ids 0xD000 to 0xD063, each the id of its tab. A
// change of page first sends WM_PANEL_CHANGED (0, 0) to the panel's parent; WM_PANEL_CHANGED
// from a page is passed on to the parent unchanged, and every other command goes on to the
// parent as WM_COMMAND. Pages and extra controls (a reset button, say) are added before Create,
// which lays out the pages and tabs once; the panel owns them all. UI thread only.
#include <memory>
#include <vector>

#include "view/button.h"
#include "view/control.h"
#include "view/panel.h"
#include "view/theme.h"

namespace ui {

inline constexpr int kFirstPageId = 0xD000;
inline constexpr int kLastPageId = 0xD063;

class CTabbedPanel : public CControl {
public:
    CTabbedPanel();
    // Deletes the extra controls, then the pages, then the tabs.
    ~CTabbedPanel() override;

    using CControl::Create;
    // A "Static" window in the bounds; the tab area sized when it has no size yet, the pages
    // and tabs laid out, the extra controls created at their layout (pixels) and shown.
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

    void AddPage(std::unique_ptr<CPanel> page);
    void AddExtraControl(std::unique_ptr<CControl> control);
    // Shows the page with the id and selects its tab; hides and deselects the others.
    void SelectPage(int id);
    // {int(200 s), the height of theme size 113}.
    ThemeSize GetTabSize() const;

    const std::vector<std::unique_ptr<CPanel>>& Pages() const { return pages_; }
    const std::vector<std::unique_ptr<CButton>>& Tabs() const { return tabs_; }
    // Any bit but 0x2 makes the tab area a strip across the top (painting only).
    void SetStyleFlags(int flags) { styleFlags_ = flags; }
    ThemeSize TabArea() const { return {tabAreaWidth_, tabAreaHeight_}; }

private:
    void LayoutPages();

    // Declared so that the extras go first, then the pages, then the tabs.
    std::vector<std::unique_ptr<CButton>> tabs_;
    std::vector<std::unique_ptr<CPanel>> pages_;
    int tabAreaWidth_ = 0;
    int tabAreaHeight_ = 0;
    int styleFlags_ = 0;
    std::vector<std::unique_ptr<CControl>> extras_;
};

}  // namespace ui
