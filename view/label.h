#pragma once
// Owner-drawn static text that can act as a link. A press on a label with a link address
// opens the address in the browser (web links only); any other press sends WM_COMMAND
// (command id, notify value, the label's window) to the parent. A link shows the hand pointer
// and is underlined. UI thread only.
#include <cstdint>
#include <string>

#include "view/control.h"

namespace ui {

// Option bits.
inline constexpr uint8_t kLabelOneLine = 0x01;  // no wrapping; cut with an ellipsis

class CLabel : public CControl {
public:
    CLabel();
    ~CLabel() override;

    using CControl::Create;
    // A "STATIC" child whose control id is the command id.
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    LResult OnSetCursor(WindowHandle window, WindowHandle cursorWindow, uint32_t hitTest,
                        uint32_t mouseMessage) override;

    // Style 1 or a link address.
    bool IsLink() const;
    void SetLinkAddress(const std::string& address) { linkAddress_ = address; }
    const std::string& LinkAddress() const { return linkAddress_; }
    void SetOptions(uint8_t options) { options_ = options; }
    uint8_t Options() const { return options_; }

private:
    uint8_t options_ = 0;
    std::string linkAddress_;
};

// Opens a web link with the shell; anything but http and https is refused. Refusals and
// failures are logged. True when the browser was started.
bool OpenWebLink(const std::string& address);

}  // namespace ui
