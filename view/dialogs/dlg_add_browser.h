#pragma once
// "Add Browser": asks for the address of a web page, offering the recently opened pages as a
// history and as tiles. An address typed without a scheme gets "http://". The opener sends
// ACTION_ADD_URL with Result() after DoModal gives 1. UI thread only.
//
//   ui::CDlgAddBrowser dialog;
//   if (dialog.DoModal() == ui::kDialogOk) { SourceDesc page = dialog.Result(); ... }
#include "view/dialogs/dlg_add_address.h"

namespace ui {

class CDlgAddBrowser : public CDlgAddAddress {
public:
    CDlgAddBrowser();
};

}  // namespace ui
