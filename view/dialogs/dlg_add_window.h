#pragma once
// "Add Window Capture": picks one of the top-level windows on offer (capture_targets.h). Its
// result is a kind-2 record with the window's title as name. UI thread only.
#include "view/dialogs/capture_picker.h"

namespace ui {

class CDlgAddWindow : public CDlgCapturePicker {
public:
    CDlgAddWindow();

protected:
    CaptureEntries ListEntries() const override;
};

}  // namespace ui
