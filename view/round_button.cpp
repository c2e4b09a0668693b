#include "view/round_button.h"

namespace ui {

CRoundButton::~CRoundButton() = default;

// The window's shape clips both painting and input, which is what the erase of the round
// region did: no erase handler is needed.
bool CRoundButton::CreateButton(WindowHandle parent, const WindowRect& rect) {
    if (!CButton::CreateButton(parent, rect)) return false;
    return platform::ui::SetWindowEllipse(window_, {0, 0, rect.right - rect.left, rect.bottom - rect.top});
}

}  // namespace ui
