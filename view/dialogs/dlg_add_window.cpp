/*
 * Sets the shared picker up for windows, listing the capturable ones of other programs.
 */
#include "view/dialogs/dlg_add_window.h"

namespace ui {

CDlgAddWindow::CDlgAddWindow()
    : CDlgCapturePicker("Add Window Capture", "Select a window from the list", kSourceWindow) {}

CaptureEntries CDlgAddWindow::ListEntries() const { return OfferedWindows(); }

}  // namespace ui
