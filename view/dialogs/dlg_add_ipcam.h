#pragma once
// "Add IP Camera": asks for a camera's address, offering the recently added cameras as a
// history (passwords masked in the shown texts) and as tiles. An address typed without a scheme
// gets "rtsp://"; one with any scheme, "http://" included, is taken as it is. The opener sends
// ACTION_ADD_IPCAM with Result() after DoModal gives 1. UI thread only.
#include "view/dialogs/dlg_add_address.h"

namespace ui {

class CDlgAddIpcam : public CDlgAddAddress {
public:
    CDlgAddIpcam();
};

}  // namespace ui
