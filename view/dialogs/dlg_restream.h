#pragma once
// "Restream parameters": the encoder form over a copy of the restream preset, taken from the
// core when the dialog is made and handed back with "Save and close". Every list shows the
// preset's own values (no defaults); a video encoder this computer lacks is said in the form
// and kept on saving. The bitrate is checked before anything is sent. UI thread only.
//
//   ui::CDlgRestream dialog;
//   dialog.DoModal();  // the result does not matter to the opener
#include "view/dialogs/encoder_form.h"

namespace ui {

class CDlgRestream : public CEncoderForm {
public:
    CDlgRestream();

    bool ShowControls() override;
    // OK sends the edited copy when the bitrate is usable, else warns and stays open; any other
    // code ends without sending.
    void EndDialog(int code) override;

    void LoadPreset();
    // False, with nothing sent, when the bitrate is refused.
    bool SavePreset();

    const StreamPreset& WorkingCopy() const { return preset_; }

private:
    StreamPreset preset_;
};

}  // namespace ui
