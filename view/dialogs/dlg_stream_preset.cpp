/*
 * Creates, edits or deletes one preset in the shared store. The constructor settles whether an
 * existing preset is edited; showing the dialog sets defaults and then loads the stored values
 * over them. The store is locked for short stretches only, and the preset is looked up by SID each
 * time, because the list may change while the dialog is open. Saving and deleting both tell the
 * core that the project changed.
 */
#include "view/dialogs/dlg_stream_preset.h"

#include "base/protocol/codes.h"
#include "broadcast/preset_store.h"
#include "platform/ui/message_box.h"
#include "view/drop_down.h"
#include "view/edit.h"
#include "view/view.h"

namespace ui {

namespace {

namespace pui = platform::ui;

constexpr int kPresetName = 33;
// Positions in the lists, not values: a change to the order of the list items must be matched
// here.
constexpr int kDefaultFrameRateItem = 5;   // "30"
constexpr int kDefaultResolutionItem = 6;  // "1280x720 (WXGA)"

std::vector<ControlTemplate> PresetTemplates() {
    return {
        {kControlLabel, "Preset name", 0, {100, 106, 440, 16}},
        {kControlEdit, "", kPresetName, {100, 128, 440, 30}},
        {kControlLabel, "Audio encoder", 0, {100, 170, 180, 16}},
        {kControlDropList, "", kFormAudioEncoder, {100, 192, 180, 30}},
        {kControlLabel, "Audio bitrate", 0, {324, 170, 120, 16}},
        {kControlEdit, "", kFormAudioBitrate, {324, 192, 120, 30}},
        {kControlLabel, "kbit/sec", 0, {450, 199, 98, 16}},
        {kControlLabel, "Video encoder", 0, {100, 234, 180, 16}},
        {kControlDropList, "", kFormVideoEncoder, {100, 256, 180, 30}},
        {kControlLabel, "Rate control", 0, {324, 234, 120, 16}},
        {kControlDropList, "", kFormRateControl, {324, 256, 120, 30}},
        {kControlLabel, "Video resolution", 0, {100, 298, 180, 16}},
        {kControlDropList, "", kFormResolution, {100, 320, 180, 30}},
        {kControlLabel, "@", 0, {292, 327, 16, 16}},
        {kControlLabel, "Frame rate", 0, {324, 298, 120, 16}},
        {kControlDropList, "", kFormFrameRate, {324, 320, 120, 30}},
        {kControlLabel, "fps", 0, {450, 327, 98, 16}},
        {kControlLabel, "Encoder and rate control parameters", kFormParametersHeadline, {100, 368, 440, 30}},
        {kControlButton, "Delete this preset", kFormDeletePreset, {200, 650, 160, 32}},
        {kControlButton, "Save preset", 1, {368, 650, 120, 32}},
        {kControlButton, "Cancel", 2, {496, 650, 120, 32}},
    };
}

// The listed preset with that SID, or null. Hold the store's lock while using it.
StreamPreset* FindListed(const std::string& sid) {
    for (StreamPreset& preset : GetStreamPresets())
        if (preset.sid == sid) return &preset;
    return nullptr;
}

// The first video encoder whose codec name holds a hardware family's mark, by preference.
int PreferredVideoEncoder(const ItemPairs& items) {
    // The family is the outer loop, so its order outranks the list's. With "libx264", "h264_qsv"
    // and "h264_nvenc" the result is 2, although the qsv item comes earlier. With no match the
    // first item is chosen.
    for (const char* family : {"nvenc", "amf", "qsv"})
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].second.find(family) != std::string::npos) return static_cast<int>(i);
    return 0;
}

}  // namespace

CDlgStreamPreset::CDlgStreamPreset(const std::string& sid) : CEncoderForm(426) {
    SetRequestedSize(640, 706);
    SetTemplates(PresetTemplates());
    // Detects the hardware encoders first, so the list is not held locked while they are tried.
    CreateEncoderFormControls();
    {
        CAutoLock lock(StreamPresetLock());
        // A SID that is empty or no longer listed turns the dialog into one that creates a preset,
        // and sid_ then stays empty until saving.
        editing_ = !sid.empty() && FindListed(sid);
    }
    if (editing_) sid_ = sid;
    SetName(editing_ ? "Edit preset" : "Create new preset");
}

bool CDlgStreamPreset::ShowControls() {
    CDialog::ShowControls();
    // These defaults serve a new preset. LoadPreset runs last, so an edited preset's values
    // replace them.
    SelectItem(kFormFrameRate, kDefaultFrameRateItem);
    SelectItem(kFormResolution, kDefaultResolutionItem);
    SelectItem(kFormAudioEncoder, 0);
    if (const auto* video = dynamic_cast<const CDropDown*>(FindControl(kFormVideoEncoder)))
        SelectItem(kFormVideoEncoder, PreferredVideoEncoder(video->Items()));
    // Both handlers follow the choice of encoder and come before LoadPreset, so their changes to
    // the form cannot overwrite stored values.
    OnVideoEncoderChanged();
    OnRateControlChanged();
    SetControlText(kFormAudioBitrate, "128");
    if (auto* name = dynamic_cast<CEdit*>(FindControl(kPresetName))) {
        name->SetPlaceholder("Any name you like");
        name->Redraw();
    }
    LoadPreset();
    return true;
}

void CDlgStreamPreset::LoadPreset() {
    if (!editing_) return;
    // Copied under the lock so that the form is filled with the lock released. If the preset has
    // gone meanwhile, the defaults stay in the form.
    StreamPreset stored;
    {
        CAutoLock lock(StreamPresetLock());
        const StreamPreset* listed = FindListed(sid_);
        if (!listed) return;
        stored = *listed;
    }
    SetControlText(kPresetName, stored.name);
    LoadEncoderSettings(stored);
}

bool CDlgStreamPreset::SavePreset() {
    // Starts from the stored preset, SID included, so whatever the form does not set is kept.
    StreamPreset edited;
    if (editing_) {
        CAutoLock lock(StreamPresetLock());
        if (const StreamPreset* listed = FindListed(sid_)) edited = *listed;
    }
    GetControlText(kPresetName, edited.name);
    // Checked before the store is touched, so a refusal changes nothing there.
    if (!SaveEncoderSettings(edited)) return false;
    bool stored = false;
    if (editing_) {
        CAutoLock lock(StreamPresetLock());
        // Looked up again because the lock was released in between; an earlier pointer could be
        // stale by now.
        if (StreamPreset* listed = FindListed(sid_)) {
            *listed = edited;
            stored = true;
        }
    }
    // A new preset, or one removed from the list while the dialog ran, is appended.
    if (!stored) {
        AddStreamPreset(edited);
        // Read back after the add, since the channel dialog asks the editor for the SID to pick
        // the new preset in its list.
        sid_ = edited.sid;
    }
    if (g_view) g_view->DoCommand(kestrava::CMD_PROJECT_CHANGED, nullptr);
    return true;
}

void CDlgStreamPreset::EndDialog(int code) {
    if (code == kDialogOk) {
        std::string name;
        GetControlText(kPresetName, name);
        // The name is checked here and not in SavePreset, which would store an empty one.
        if (name.empty()) return Refuse(kPresetName, "Please give this preset a name");
        if (!SavePreset()) return;
    }
    CDialog::EndDialog(code);
}

void CDlgStreamPreset::DeletePreset() {
    const int answer = pui::MessageBox(
        Handle(), "Are you shure you want to delete this preset?\nThis operation cannot be undone.", "Kestrava",
        pui::MB_YESNO | pui::MB_ICONQUESTION);
    if (answer != pui::IDYES) return;
    if (editing_) {
        CAutoLock lock(StreamPresetLock());
        std::vector<StreamPreset>& presets = GetStreamPresets();
        for (size_t i = 0; i < presets.size(); ++i) {
            if (presets[i].sid != sid_) continue;
            // The lock covers both search and removal, so the index still fits. The loop stops at
            // once, as removing an entry shifts those after it.
            RemoveStreamPreset(i);
            break;
        }
    }
    if (g_view) g_view->DoCommand(kestrava::CMD_PROJECT_CHANGED, nullptr);
    // Calls the base directly, skipping the name check and saving. The separate code tells the
    // channel dialog to drop the item from its list.
    CDialog::EndDialog(kPresetDeleted);
}

void CDlgStreamPreset::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    // Only a command sent to this dialog's own window deletes; others with the same id go on to
    // the encoder form.
    if (id == kFormDeletePreset && window == Handle()) return DeletePreset();
    CEncoderForm::OnCommand(window, id, control, notifyCode);
}

}  // namespace ui
