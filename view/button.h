#pragma once
// The owner-drawn button most clickable things derive from: an icon (with checked and disabled
// variants), optional text, hover and selection looks, a left bar, a drop-down menu, and a
// transparent mode for icons drawn over video. A press captures the mouse; the release sends
// WM_COMMAND (command id, notify value, the button's window) to the parent only when it happens
// inside the button. UI thread only.
//
// Transparent buttons (background colour id 1): every pixel painted in theme colour 1 is
// see-through, and an invisible helper window over the button catches the clicks on those
// pixels too and hands them to the button.
#include <memory>
#include <string>

#include "view/context_menu.h"
#include "view/control.h"

namespace ui {

// Icon placements.
inline constexpr int kIconCentred = 0;
inline constexpr int kIconLeft = 1;
inline constexpr int kIconRight = 2;
inline constexpr int kIconStretched = 3;

// The theme colour that transparent buttons paint see-through.
inline constexpr int kTransparentColorId = 1;

class CButton : public CControl {
public:
    explicit CButton(int commandId);
    ~CButton() override;

    using CControl::Create;
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    // A "Button" window in the rectangle, shown; true when it exists.
    virtual bool CreateButton(WindowHandle parent, const WindowRect& rect);

    // Shows or hides the helper of a transparent button with it.
    void Show(bool show) override;
    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMove(WindowHandle window, int x, int y) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;
    // Opens the drop-down menu below (corners 0 left, 1 right) or above (2 left, 3 right) the button.
    void ShowMenu(int corner) override;
    bool HasMenu() const override;
    ThemeSize GetPreferredSize() const override;

    // The checked icon becomes "IDI_CHECKON".
    void UseCheckOnIcon();

    void SetIconName(const std::string& name) { iconName_ = name; }
    const std::string& IconName() const { return iconName_; }
    void SetCheckedIconName(const std::string& name) { checkedIconName_ = name; }
    void SetDisabledIconName(const std::string& name) { disabledIconName_ = name; }
    void SetIconPlacement(int placement) { iconPlacement_ = placement; }
    CContextMenu& Menu() { return menu_; }
    const CContextMenu& Menu() const { return menu_; }
    void SetBar(int width, uint32_t color) { barWidth_ = width, barColor_ = color; }
    void SetHoverTracking(bool tracking) { hoverTracking_ = tracking; }
    bool IsHovered() const { return hovered_; }
    void SetHoverColorId(int id) { hoverColorId_ = id; }
    void SetHoverBorder(int width, uint32_t color) { hoverBorderWidth_ = width, hoverBorderColor_ = color; }
    WindowHandle MouseHelperHandle() const;

protected:
    // Catches the mouse over a transparent button and hands it to the button's handlers.
    class CMouseHelper : public CWindow {
    public:
        explicit CMouseHelper(CButton& button) : button_(button) {}
        bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
        bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
        void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;

    private:
        CButton& button_;
    };

    void SetHovered(bool hovered);

    std::string iconName_;
    std::string checkedIconName_;
    std::string disabledIconName_;
    int iconPlacement_ = kIconCentred;
    CContextMenu menu_;
    int barWidth_ = 0;
    uint32_t barColor_ = 0;
    bool hoverTracking_ = false;
    bool hovered_ = false;
    int hoverColorId_ = 28;
    int hoverBorderWidth_ = 0;
    uint32_t hoverBorderColor_ = 0;
    std::unique_ptr<CMouseHelper> mouseHelper_;
};

}  // namespace ui
