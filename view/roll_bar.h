#pragma once
// The icon-only button of the layer bar: its icon at natural size over the background, placed
// by the icon placement (centred, left or right, inset by the vertical margin), with the dot
// fade over the bottom. No text, border or hover look; clicks as any button. UI thread only.
#include "view/button.h"

namespace ui {

class CRollBar : public CButton {
public:
    explicit CRollBar(int commandId);
    ~CRollBar() override;

    void OnPaint(WindowHandle window) override;
};

}  // namespace ui
