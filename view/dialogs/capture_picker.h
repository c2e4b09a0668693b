#pragma once
// The shared body of the screen and window pickers: a small modal dialog with one drop list of
// capture targets ("Select from the list" while none is chosen), "Add" and "Cancel". The list is
// read afresh each time the dialog is shown. "Add" (or Enter) ends with 1 and a kind-2 or kind-5
// result naming the chosen target; with nothing chosen, or a value that names no listed target,
// the result's handle stays 0 and its name empty, and the dialog still ends with 1 (the opener
// then adds nothing). UI thread only.
//
//   ui::CDlgAddWindow dialog;
//   if (dialog.DoModal() == ui::kDialogOk && dialog.Result().handle != 0) ...
#include <string>

#include "base/source_desc.h"
#include "view/dialog.h"
#include "view/dialogs/capture_targets.h"

namespace ui {

inline constexpr int kPickerList = 4;
inline constexpr int kPickerHeadline = 8192;  // "Last added": hidden, never shown

class CDlgCapturePicker : public CDialog {
public:
    const SourceDesc& Result() const { return result_; }
    const CaptureEntries& Entries() const { return entries_; }

    bool ShowControls() override;
    void EndDialog(int code) override;

protected:
    CDlgCapturePicker(const std::string& name, const std::string& prompt, int32_t kind);
    // The targets on offer now, by id.
    virtual CaptureEntries ListEntries() const = 0;

private:
    int32_t kind_;
    SourceDesc result_;
    CaptureEntries entries_;
};

}  // namespace ui
