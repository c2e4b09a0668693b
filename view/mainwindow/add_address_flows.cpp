/*
 * Each flow shows its address dialog modally and, once it is confirmed, passes the result to the
 * core as one add request.
 */
#include "view/mainwindow/add_address_flows.h"

#include "base/protocol/codes.h"
#include "view/dialogs/dlg_add_browser.h"
#include "view/dialogs/dlg_add_ipcam.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/layer_bar.h"

namespace ui {

namespace {

void AddFromAddressDialog(CLayerBar& bar, CDlgAddAddress& dialog, uint32_t action) {
    if (dialog.DoModal() != kDialogOk) return;
    SourceDesc record = dialog.Result();
    CoreAction(action, &record);
    // The id is read only after CoreAction, because the core fills it into the record during the
    // add.
    bar.RebuildAndSelect(record.id);
}

}  // namespace

void AddBrowser(CLayerBar& bar) {
    CDlgAddBrowser dialog;
    AddFromAddressDialog(bar, dialog, kestrava::ACTION_ADD_URL);
}

void AddIpCamera(CLayerBar& bar) {
    CDlgAddIpcam dialog;
    AddFromAddressDialog(bar, dialog, kestrava::ACTION_ADD_IPCAM);
}

}  // namespace ui
