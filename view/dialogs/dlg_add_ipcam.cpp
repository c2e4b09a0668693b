#include "view/dialogs/dlg_add_ipcam.h"

#include "base/protocol/codes.h"

namespace ui {

namespace {

constexpr AddressDialogKind kIpCameraDialog{
    "Add IP Camera",     "IP Camera address", "Recently added cameras", kestrava::CMD_LIST_RECENT_IPCAMS,
    "ipcam_address_cue", "rtsp://",
};

}  // namespace

CDlgAddIpcam::CDlgAddIpcam() : CDlgAddAddress(kIpCameraDialog) {}

}  // namespace ui
