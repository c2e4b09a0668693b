#pragma once
// A round icon button (the canvas panel's): a CButton whose window is only the ellipse that
// fills its rectangle, so the corners show what lies behind and take no clicks. UI thread only.
#include "view/button.h"

namespace ui {

class CRoundButton : public CButton {
public:
    explicit CRoundButton(int commandId) : CButton(commandId) {}
    ~CRoundButton() override;

    // As CButton, then the window becomes the ellipse.
    bool CreateButton(WindowHandle parent, const WindowRect& rect) override;
};

}  // namespace ui
