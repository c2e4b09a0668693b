#pragma once
// The base of every dialog: a "Static" window over the main window with its own frame, title
// and close button in the theme's dark colours, holding controls made from templates by its
// control container. A dialog runs in one of two ways on the UI thread:
//   - modally: DoModal shows it, disables the main window (which lowers its curtain) and runs a
//     nested message loop until OK (1), Cancel (2) or the window manager's close (0xF060);
//   - embedded (flag kDialogEmbedded): Run makes it once as a child of the main window and shows
//     it; OK, Cancel and Close only hide it.
// A dialog on a thread of its own cannot exist here (Qt windows live on the GUI thread): Run
// without the embedded flag logs and refuses. UI thread only.
//
//   class CDlgHello : public CDialog {
//   public:
//       CDlgHello() { name_ = "Hello"; SetTemplates({{kControlButton, "OK", 1, {20, 300, 120, 32}}}); CreateControls(); }
//   };
//   CDlgHello dialog;
//   if (dialog.DoModal() == kDialogOk) ...
#include <cstdint>
#include <optional>
#include <string>

#include "view/button.h"
#include "view/control_parent.h"
#include "view/theme.h"
#include "view/window.h"

namespace ui {

// Flags.
inline constexpr int kDialogNoTitle = 0x1;
inline constexpr int kDialogNoCloseButton = 0x2;
inline constexpr int kDialogNoFrame = 0x4;
inline constexpr int kDialogEmbedded = 0x8;   // a child of the main window, shown and hidden
inline constexpr int kDialogHideOnEnd = 0x10;  // OK and Cancel only hide it (never run modally)
inline constexpr int kDialogMovable = 0x20;    // a popup dragged by a press anywhere on it

// Results of DoModal.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;
inline constexpr int kDialogSysClose = 0xF060;

// Commands a dialog answers itself.
inline constexpr int kCmdDialogOk = 36959;
inline constexpr int kCmdDialogCancel = 36960;
inline constexpr int kCmdDialogClose = 36885;  // the close button
inline constexpr int kCmdDialogLink = 8193;    // opens the link address

// A position coordinate that is not set: the dialog is centred on the main window.
inline constexpr int32_t kUnsetPosition = INT32_MIN;

class CDialog : public CWindow, public CControlParent {
public:
    CDialog();
    ~CDialog() override;

    // Embedded: makes the window and its controls the first time, else raises it; then shows it.
    virtual void Run();
    // Makes the window at the requested size (640 x 392 when unset) and position (centred on the
    // main window when unset, and a popup moved into the work area of the main window's screen)
    // and its close button; false, logged, without a main window or when the window cannot be
    // made.
    virtual bool CreateDialogWindow();
    // Runs after every modal run, also when the window could not be made: derived dialogs read
    // their controls here.
    virtual void OnClosed();
    virtual void Cancel();
    virtual void EndDialog(int code);
    // The controls' windows, then OK (id 1) and Cancel (id 2) in their accent colours, centred,
    // on top.
    bool ShowControls() override;
    WindowHandle GetParentWindow() const override { return window_; }
    int GetControlBackgroundColor() const override { return backgroundColorId_; }

    // The result of the nested loop: 1, 2, 0xF060, or 0 when the window could not be made or
    // the program is quitting. A dialog too large for the work area at the program's scale is
    // made at the largest scale step that fits (LayoutScale). The main window is disabled while it runs and enabled again
    // afterwards unless an outer dialog still runs. The window stays until the object goes.
    int DoModal();
    // The dialog whose nested loop runs innermost; null when none runs.
    static CDialog* InnermostModal();
    // Hides the dialog; an embedded one also gives up the mouse capture.
    void Close();
    // The size in pixels becomes the requested size; with `centre` the dialog is centred on its
    // owner again. The close button keeps to the top-right corner.
    void SetSize(int width, int height, bool centre);

    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                           int type) override;
    void OnKeyDown(WindowHandle window, uint32_t virtualKey, bool down, int repeat, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    // The frame and the title as the flags allow.
    void DrawFrame(QPainter& painter, int width, int height) const;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    int Flags() const { return flags_; }
    void SetFlags(int flags) { flags_ = flags; }
    // 96-DPI units; {0, 0}: 640 x 392.
    void SetRequestedSize(int width, int height) { requestedWidth_ = width, requestedHeight_ = height; }
    // 96-DPI units: the screen for popups, the main window's client area when embedded.
    void SetPosition(int x, int y) { x_ = x, y_ = y; }
    void SetLinkAddress(const std::string& link) { linkAddress_ = link; }
    CButton& CloseButton() { return closeButton_; }
    int TitleFontId() const { return titleFontId_; }

protected:
    int titleFontId_ = 74;
    ThemeSize closeButtonSize_;
    CButton closeButton_;
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    int x_ = kUnsetPosition;
    int y_ = kUnsetPosition;
    std::string name_ = "Dialog";
    int flags_ = 0;
    std::string linkAddress_;

private:
    // The window's size in pixels at the scale.
    ThemeSize SizeAt(int scale) const;
    // The scale in use when the dialog fits the work area at it, else the largest scale step
    // below it that fits (the smallest when none does); embedded dialogs keep the scale in use.
    int LayoutScale() const;
    // Moves a popup's bounds into the work area of the main window's screen.
    void KeepInWorkArea(platform::ui::Rect& bounds) const;
    // CreateDialogWindow and ShowControls at LayoutScale.
    bool CreateAtFittingScale();

    // A modal dialog ended while a dialog it opened still runs ends once that one has.
    std::optional<int> pendingEnd_;
};

}  // namespace ui
