#pragma once
// The base of the dialogs that end with 1 only when the user picks one of their entries (a
// webcam tile, a microphone row). Enter and the OK command confirm other dialogs; here they
// would end the dialog with nothing picked and the opener would add an empty record, so they
// do nothing. Escape and the close button still cancel. UI thread only.
#include "view/dialog.h"

namespace ui {

class CPickDialog : public CDialog {
public:
    void OnKeyDown(WindowHandle window, uint32_t virtualKey, bool down, int repeat, uint32_t keyFlags) override {
        if (virtualKey == platform::ui::VK_RETURN) return;
        CDialog::OnKeyDown(window, virtualKey, down, repeat, keyFlags);
    }
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override {
        if (id == 1 || id == kCmdDialogOk) return;
        CDialog::OnCommand(window, id, control, notifyCode);
    }
};

}  // namespace ui
