/*
 * Shows a device picker and, on a confirmed choice, asks the core to add that webcam or
 * microphone, then brings the affected list up to date.
 */
#include "view/mainwindow/add_camera_flows.h"

#include "base/protocol/codes.h"
#include "view/dialogs/add_camera_dialog.h"
#include "view/dialogs/add_mike_dialog.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/layer_bar.h"

namespace ui {

using namespace kestrava;

void AddWebcam(CLayerBar& bar) {
    CDlgAddCamera dialog;
    if (dialog.DoModal() != kDialogOk) return;
    WebcamInfo camera;
    dialog.GetSelection(camera);
    CoreAction(ACTION_ADD_WEBCAM, &camera);
    bar.RebuildAndSelect(camera.deviceId);
}

void AddMicrophone(CLayerBar& bar) {
    CDlgAddMike dialog;
    if (dialog.DoModal() != kDialogOk) return;
    SourceDesc input = dialog.Result();
    CoreAction(ACTION_ADD_AUDIO_INPUT, &input);
    CLayerList& audio = bar.AudioGroup().List();
    audio.ClearSelection();
    // The selection is dropped before the rebuild, and the section is fitted last because its
    // height depends on the rebuilt rows.
    audio.Rebuild();
    bar.FitAudioSection();
}

}  // namespace ui
