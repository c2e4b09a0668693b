#pragma once
// The program settings: a tabbed panel with the pages "General", "Snapshots" and "Recordings",
// each reading its options from the core when the dialog is shown. "Save and close" (or Enter)
// has every page save in tab order, then ends the dialog; Cancel, Esc and the close button end
// it with nothing written. UI thread only.
//
//   ui::CDlgSettings dialog;
//   dialog.DoModal();  // the result does not matter to the opener
#include "view/dialog.h"

namespace ui {

inline constexpr int kSettingsTabs = 37013;

class CTabbedPanel;

class CDlgSettings : public CDialog {
public:
    CDlgSettings();

    // The pages join the tabbed panel, then every window is made (the pages load their values).
    bool ShowControls() override;
    // With OK every page saves first; any other code ends the dialog with no page told.
    void EndDialog(int code) override;

    CTabbedPanel* Tabs() const;
};

}  // namespace ui
