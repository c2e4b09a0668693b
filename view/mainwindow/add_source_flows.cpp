#include "view/mainwindow/add_source_flows.h"

#include "view/mainwindow/add_address_flows.h"
#include "view/mainwindow/layer_bar.h"

namespace ui {

void RunAddSourceFlow(CLayerBar& bar, int commandId) {
    switch (commandId) {
    case kCmdAddBrowser: AddBrowser(bar); break;
    case kCmdAddIpCamera: AddIpCamera(bar); break;
    default: break;
    }
}

}  // namespace ui
