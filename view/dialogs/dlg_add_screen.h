#pragma once
// "Add Screen Capture": picks one of the monitors on offer (capture_targets.h); the layer bar
// opens it when more than one is free. Its result is a kind-5 record. UI thread only.
#include "view/dialogs/capture_picker.h"

namespace ui {

class CDlgAddScreen : public CDlgCapturePicker {
public:
    CDlgAddScreen();

protected:
    CaptureEntries ListEntries() const override;
};

}  // namespace ui
