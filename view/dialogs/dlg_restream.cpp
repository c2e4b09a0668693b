/*
 * Moves one preset between the core and the encoder form through preset_, the only state kept
 * here. The constructor fills preset_ by a command and then builds the controls; showing the
 * dialog writes preset_ into them, and OK reads them back into preset_ and sends it.
 */
#include "view/dialogs/dlg_restream.h"

#include "base/protocol/codes.h"
#include "view/view.h"

namespace ui {

namespace {

// Rectangles are left, top, width, height. A field sits 6 below its 16 high label, so a label at
// 106 puts its field at 106 + 16 + 6 = 128. Controls that code must find again carry an id; plain
// labels have 0.
std::vector<ControlTemplate> RestreamTemplates() {
    return {
        {kControlLabel, "Audio encoder", 0, {100, 106, 180, 16}},
        {kControlDropList, "", kFormAudioEncoder, {100, 128, 180, 30}},
        {kControlLabel, "Audio bitrate", 0, {324, 106, 120, 16}},
        {kControlEdit, "", kFormAudioBitrate, {324, 128, 120, 30}},
        {kControlLabel, "kbit/sec", 0, {450, 135, 98, 16}},
        {kControlLabel, "Video encoder", 0, {100, 170, 180, 16}},
        {kControlDropList, "", kFormVideoEncoder, {100, 192, 180, 30}},
        {kControlLabel, "Rate control", 0, {324, 170, 120, 16}},
        {kControlDropList, "", kFormRateControl, {324, 192, 120, 30}},
        {kControlLabel, "Video resolution", 0, {100, 234, 180, 16}},
        {kControlDropList, "", kFormResolution, {100, 256, 180, 30}},
        {kControlLabel, "@", 0, {292, 263, 16, 16}},
        {kControlLabel, "Frame rate", 0, {324, 234, 120, 16}},
        {kControlDropList, "", kFormFrameRate, {324, 256, 120, 30}},
        {kControlLabel, "fps", 0, {450, 263, 98, 16}},
        {kControlLabel, "Encoder and rate control parameters", kFormParametersHeadline, {100, 320, 440, 30}},
        {kControlButton, "Save and close", 1, {368, 650, 120, 32}},
        {kControlButton, "Cancel", 2, {496, 650, 120, 32}},
    };
}

}  // namespace

CDlgRestream::CDlgRestream() : CEncoderForm(384) {
    if (g_view) g_view->DoCommand(kestrava::CMD_GET_RESTREAM_PRESET, &preset_);
    SetName("Restream parameters");
    SetRequestedSize(640, 706);
    SetTemplates(RestreamTemplates());
    CreateEncoderFormControls();
}

// The base call comes first because it fills the lists, and LoadPreset comes last so that nothing
// overwrites its values.
bool CDlgRestream::ShowControls() {
    CDialog::ShowControls();
    // The lists choose their first item when filled; here they show only the preset's values.
    ClearChoices();
    LoadPreset();
    return true;
}

void CDlgRestream::LoadPreset() { LoadEncoderSettings(preset_); }

bool CDlgRestream::SavePreset() {
    if (!SaveEncoderSettings(preset_)) return false;
    if (g_view) g_view->DoCommand(kestrava::CMD_SET_RESTREAM_PRESET, &preset_);
    return true;
}

void CDlgRestream::EndDialog(int code) {
    // Returning before the base call is what keeps the dialog open after a refused bitrate.
    if (code == kDialogOk && !SavePreset()) return;
    CDialog::EndDialog(code);
}

}  // namespace ui
