/*
 * Hosts the settings pages in one tabbed panel and passes OK on to them. Pages must be added
 * before the base class shows the controls, and they save before the base class ends the dialog.
 */
#include "view/dialogs/dlg_settings.h"

#include <memory>

#include "view/dialogs/panel_general.h"
#include "view/dialogs/panel_output_folder.h"
#include "view/tabbed_panel.h"

namespace ui {

CDlgSettings::CDlgSettings() {
    SetRequestedSize(920, 560);
    SetTemplates({
        {kControlTabbedPanel, "Kestrava Settings", static_cast<int16_t>(kSettingsTabs), {1, 1, 918, 558}},
        {kControlButton, "Save and close", 1, {648, 504, 120, 32}},
        {kControlButton, "Cancel", 2, {776, 504, 120, 32}},
    });
    CreateControls();
}

// Null when the control is missing or is not a tabbed panel, so both callers test the result
// before using it.
CTabbedPanel* CDlgSettings::Tabs() const { return dynamic_cast<CTabbedPanel*>(FindControl(kSettingsTabs)); }

bool CDlgSettings::ShowControls() {
    if (CTabbedPanel* tabs = Tabs()) {
        tabs->AddPage(std::make_unique<CPanelGeneral>());
        tabs->AddPage(std::make_unique<CPanelSnapshots>());
        tabs->AddPage(std::make_unique<CPanelRecordings>());
    }
    return CDialog::ShowControls();
}

void CDlgSettings::EndDialog(int code) {
    if (const CTabbedPanel* tabs = code == kDialogOk ? Tabs() : nullptr) {
        for (const auto& page : tabs->Pages()) page->Save();
    }
    CDialog::EndDialog(code);
}

}  // namespace ui
