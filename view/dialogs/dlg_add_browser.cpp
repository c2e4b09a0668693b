#include "view/dialogs/dlg_add_browser.h"

#include "base/protocol/codes.h"

namespace ui {

namespace {

constexpr AddressDialogKind kBrowserDialog{
    "Add Browser",          "URL to open in browser", "Recently opened URLs", kestrava::CMD_LIST_RECENT_BROWSERS,
    "browser_address_cue", "http://",
};

}  // namespace

CDlgAddBrowser::CDlgAddBrowser() : CDlgAddAddress(kBrowserDialog) {}

}  // namespace ui
