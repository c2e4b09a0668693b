#pragma once
// The preset editor: creates ("Create new preset") or edits ("Edit preset") one preset of the
// process-wide preset list through the encoder form, and deletes it. A save is checked first
// and then committed whole: an edit replaces the listed preset under the store's lock, a new
// preset is appended. DoModal gives 1 after a save (in create mode Sid() then names the new
// preset), 41 after "Delete this preset", 2 or 0xF060 when cancelled. UI thread only.
//
//   ui::CDlgStreamPreset editor(channelPresetSid);
//   if (editor.DoModal() == ui::kDialogOk) channel.presetSid = editor.Sid();
#include <string>

#include "view/dialogs/encoder_form.h"

namespace ui {

// The delete button's result.
inline constexpr int kPresetDeleted = 41;

class CDlgStreamPreset : public CEncoderForm {
public:
    // Edit mode when a listed preset has exactly this SID, else create mode.
    explicit CDlgStreamPreset(const std::string& sid = {});

    // Defaults first (30 fps, 1280x720, the first audio encoder, a hardware video encoder when
    // there is one, bitrate 128), then the edited preset's values.
    bool ShowControls() override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // OK saves when the name and the bitrate are usable, else warns and stays open; any other
    // code ends without saving.
    void EndDialog(int code) override;

    // Edited: the preset's values shown in the form.
    void LoadPreset();
    // False, with nothing stored, when the bitrate is refused.
    bool SavePreset();

    const std::string& Sid() const { return sid_; }
    bool IsEditing() const { return editing_; }

private:
    void DeletePreset();

    std::string sid_;
    bool editing_ = false;
};

}  // namespace ui
