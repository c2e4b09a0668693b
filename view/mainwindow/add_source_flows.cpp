#include "view/mainwindow/add_source_flows.h"

#include "view/mainwindow/add_address_flows.h"
#include "view/mainwindow/add_camera_flows.h"
#include "view/mainwindow/layer_bar.h"

namespace ui {

void RunAddSourceFlow(CLayerBar& bar, int commandId) {
    switch (commandId) {
    case kCmdAddWebcam: AddWebcam(bar); break;
    case kCmdAddMicrophone: AddMicrophone(bar); break;
    case kCmdAddBrowser: AddBrowser(bar); break;
    case kCmdAddIpCamera: AddIpCamera(bar); break;
    default: break;
    }
}

}  // namespace ui
