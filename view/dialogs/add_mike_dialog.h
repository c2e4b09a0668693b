#pragma once
// The add-microphone dialog: one row per audio input the active scene does not use yet, each
// with the device's name and an "Add audio" button; a button ends the dialog with that input.
// The layer bar's microphone entry runs it modally and, on 1, sends ACTION_ADD_AUDIO_INPUT with
// Result(). DoModal gives 0 without showing anything when the core lists no inputs or every
// input is in use (each with its box), 2 after the close button. UI thread only.
//
//   CDlgAddMike dialog;
//   if (dialog.DoModal() == 1) { SourceDesc input = dialog.Result(); ... }
#include <memory>
#include <vector>

#include "base/source_desc.h"
#include "view/button.h"
#include "view/dialogs/pick_dialog.h"

namespace ui {

inline constexpr int kCmdAddAudioRow = 36934;

class CDlgAddMike : public CPickDialog {
public:
    CDlgAddMike();
    ~CDlgAddMike() override;

    // Lists, filters and makes one button per free input; false (after its box) when there is
    // nothing to offer.
    bool ShowControls() override;
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    // The chosen input's record as the core listed it; default-made until a row was chosen.
    const SourceDesc& Result() const { return result_; }
    const std::vector<SourceDesc>& Inputs() const { return inputs_; }
    const std::vector<std::unique_ptr<CButton>>& Buttons() const { return buttons_; }

private:
    SourceDesc result_;
    std::vector<SourceDesc> inputs_;
    std::vector<std::unique_ptr<CButton>> buttons_;
};

// Every audio source of the scene, in order, takes away the first input whose device
// identifier (path) equals its path, exactly.
void RemoveUsedAudioInputs(std::vector<SourceDesc>& inputs, const std::vector<SourceDesc>& sceneAudio);
// The audio inputs the active scene does not use yet (the scene's sources asked first).
int CountFreeAudioInputs();

}  // namespace ui
