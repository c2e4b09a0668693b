/*
 * Sets the shared picker up for monitors, listing those the scene does not capture yet.
 */
#include "view/dialogs/dlg_add_screen.h"

namespace ui {

CDlgAddScreen::CDlgAddScreen()
    : CDlgCapturePicker("Add Screen Capture", "Select a monitor from the list", kSourceMonitor) {}

CaptureEntries CDlgAddScreen::ListEntries() const { return OfferedMonitors(); }

}  // namespace ui
