/*
 * Turns the outcome of a picker or file chooser into one SourceDesc and hands it to the core. All
 * but the video flow finish in AddAndSelect, which sends the record first and then selects by the
 * id the core left in it.
 */
#include "view/mainwindow/add_screen_flows.h"

#include <string>
#include <vector>

#include "base/protocol/codes.h"
#include "view/dialogs/dlg_add_screen.h"
#include "view/dialogs/dlg_add_window.h"
#include "view/dialogs/file_choosers.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/layer_bar.h"

namespace ui {

using namespace kestrava;

namespace {

void AddAndSelect(CLayerBar& bar, uint32_t action, SourceDesc& record) {
    CoreAction(action, &record);
    bar.RebuildAndSelect(record.id);
}

}  // namespace

void PickAndAddScreen(CLayerBar& bar) {
    CDlgAddScreen dialog;
    if (dialog.DoModal() != kDialogOk) return;
    SourceDesc record = dialog.Result();
    if (record.handle != 0) AddAndSelect(bar, ACTION_ADD_MONITOR, record);
}

void PickAndAddWindow(CLayerBar& bar) {
    CDlgAddWindow dialog;
    if (dialog.DoModal() != kDialogOk) return;
    SourceDesc record = dialog.Result();
    AddAndSelect(bar, ACTION_ADD_WINDOW, record);
}

void AddImageFile(CLayerBar& bar) {
    SourceDesc record;
    if (ChooseImageFile(record) == kChosen) AddAndSelect(bar, ACTION_ADD_IMAGES, record);
}

void AddVideoFile(CLayerBar& bar) {
    SourceDesc record;
    if (ChooseVideoFile(record) != kChosen) return;
    CoreAction(ACTION_ADD_VIDEO_FILE, &record);
    // The refresh has to come first: SelectById can find the new layer only once the media list
    // has a row for it.
    bar.RefreshLists();
    bar.MediaGroup().List().SelectById(record.id);
}

void AddSlideshow(CLayerBar& bar) {
    std::vector<std::string> paths;
    // The empty check also guards paths.front() below.
    if (ChooseImageFiles(paths) != kChosen || paths.empty()) return;
    SourceDesc record;
    record.kind = kSourceImages;
    record.name = "Slideshow";
    record.path = paths.front();
    record.properties["images"] = paths;
    // Property values are lists of strings, so the interval is a one-element list; 4000
    // milliseconds give each image its four seconds.
    record.properties["interval"] = {"4000"};
    AddAndSelect(bar, ACTION_ADD_IMAGES, record);
}

}  // namespace ui
