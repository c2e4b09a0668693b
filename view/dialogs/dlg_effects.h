#pragma once
// The modal "Canvas Effects" dialog: every post-effect of the active scene's canvas on six pages
// of a tabbed panel (look-up tables, colour and light, sharpen and blur, artistic, frames,
// transitions), a live preview of the active scene, and the parameter editor of the effect
// picked on a page. Every change reaches the canvas at once; "Save and close" keeps the
// changes, Cancel (also the close button, Esc and the window manager's close) puts back every
// effect that changed since the dialog opened, and the reset button in the tab column puts every canvas effect back to
// its defaults. The main window builds it as a local and runs it with DoModal. UI thread only.
//
// The preview is attached to the active scene as soon as its window exists, shown only once
// the dialog is on screen (the self-posted command 1433), and detached when the dialog goes,
// before the core is told that the dialog closed (CMD_EFFECTS_DIALOG_CLOSED).
#include "view/dialog.h"
#include "view/dialogs/panel_effect_edit.h"
#include "view/tabbed_panel.h"
#include "view/window.h"

namespace ui {

// The main window's command that opens the dialog.
inline constexpr int kCmdOpenCanvasEffects = 36868;
inline constexpr int kEffectsTabbedPanelId = 37014;
// The dialog's own command that shows the live preview once it is on screen.
inline constexpr int kCmdShowLivePreview = 1433;

class CDlgEffects : public CDialog {
public:
    CDlgEffects();
    // Detaches the preview from the active scene, tells the core the dialog closed, then the
    // editor and the preview window go.
    ~CDlgEffects() override;

    // The dialog's window, the live preview (attached to the active scene) and the editor.
    bool CreateDialogWindow() override;
    // The pages from the core's effect list and the tab column's reset button, then the base.
    bool ShowControls() override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // A page's pick (WM_PANEL_CHANGED) binds the editor to it and shows the editor.
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;
    // Reverts every page, then ends with 2.
    void Cancel() override;
    // Saves every page, then ends with the code.
    void EndDialog(int code) override;
    // A run that ended neither way (the window manager's close, the program quitting) reverts
    // like Cancel: nothing the user did not confirm stays.
    void OnClosed() override;

    // Every canvas effect back to its defaults; the gallery pages back to their kept copies
    // with their first tile selected; the editor stays hidden.
    void ResetEffects();

    CTabbedPanel* TabbedPanel() const;
    CWindow& LivePreview() { return livePreview_; }
    CPanelEffectEdit& Editor() { return editor_; }

private:
    void RevertPages();

    CWindow livePreview_;
    bool previewAttached_ = false;
    CPanelEffectEdit editor_;
    bool resetting_ = false;
    bool settled_ = false;  // Save or Cancel ran
};

}  // namespace ui
