/*
 * Maps a menu command id to the one flow that handles it and runs that flow on the given bar,
 * returning when its dialog or chooser has closed and the add is done or dropped.
 */
#include "view/mainwindow/add_source_flows.h"

#include "view/mainwindow/add_address_flows.h"
#include "view/mainwindow/add_camera_flows.h"
#include "view/mainwindow/add_screen_flows.h"
#include "view/mainwindow/layer_bar.h"

namespace ui {

void RunAddSourceFlow(CLayerBar& bar, int commandId) {
    switch (commandId) {
    case kCmdAddWebcam: AddWebcam(bar); break;
    case kCmdAddMicrophone: AddMicrophone(bar); break;
    case kCmdAddBrowser: AddBrowser(bar); break;
    case kCmdAddIpCamera: AddIpCamera(bar); break;
    case kCmdAddScreen: PickAndAddScreen(bar); break;
    case kCmdAddWindow: PickAndAddWindow(bar); break;
    case kCmdAddImage: AddImageFile(bar); break;
    case kCmdAddVideo: AddVideoFile(bar); break;
    case kCmdAddSlideshow: AddSlideshow(bar); break;
    // Commands that need no dialog may arrive here too and must pass without effect.
    default: break;
    }
}

}  // namespace ui
