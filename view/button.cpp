/*
 * Implements a button that paints itself from theme colours, images and text and sends its parent
 * a command when the left mouse button is released over it. A transparent button gets a second,
 * nearly invisible window over the same rectangle, which forwards its mouse events to the button's
 * own handlers. Those handlers therefore take the window the event came from and compare positions
 * in screen coordinates. Hovering relies on the mouse capture, taken while the pointer is inside
 * and given up once it is outside. State changes ask for a redraw, and OnPaint derives the whole
 * look from the current state.
 */
#include "view/button.h"

#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kButtonBackground = 12;
constexpr int kMenuBackground = 60;
constexpr int kMenuRowSize = 111;
constexpr int kTextPadding = 103;
constexpr int kCheckedFrameColor = 43;
constexpr uint8_t kHelperAlpha = 1;  // invisible, yet it takes the clicks

float Scale() { return static_cast<float>(g_dpiScale) / 100.0f; }
}  // namespace

CButton::CButton(int commandId) {
    commandId_ = commandId;
    backgroundColorId_ = kButtonBackground;
    menu_.SetBackgroundColor(kMenuBackground);
}

CButton::~CButton() = default;

// Turns position and size into edges: x 10 with width 80 gives left 10 and right 90.
bool CButton::Create(WindowHandle parent, const Bounds& bounds) {
    return CreateButton(parent, {bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height});
}

bool CButton::CreateButton(WindowHandle parent, const WindowRect& rect) {
    if (!CreateInRect(parent, "Button", pui::WS_CHILD, &rect, "", 0)) return false;
    // The colour key applies to the button's window alone. The helper is a sibling under the same
    // parent, not a child of the button, so it has to be shown, hidden and moved separately.
    if (backgroundColorId_ == kTransparentColorId) {
        pui::SetLayeredColorKey(window_, theme_ ? theme_->GetColor(kTransparentColorId) : 0x020202);
        auto helper = std::make_unique<CMouseHelper>(*this);
        if (helper->CreateInRect(parent, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &rect, "TransButtonHelper", 0)) {
            pui::SetLayeredAlpha(helper->Handle(), kHelperAlpha);
            helper->Show(true);
        }
        mouseHelper_ = std::move(helper);
    }
    Show(true);
    return window_ != pui::kNoWindow;
}

WindowHandle CButton::MouseHelperHandle() const { return mouseHelper_ ? mouseHelper_->Handle() : pui::kNoWindow; }

void CButton::Show(bool show) {
    CControl::Show(show);
    // A hidden transparent button must not keep catching clicks through its helper.
    if (mouseHelper_) mouseHelper_->Show(show);
}

void CButton::OnMove(WindowHandle, int, int) {
    if (!mouseHelper_) return;
    const Bounds b = GetBoundsInParent();
    // The helper does not follow by itself, and left behind it would take clicks at the old place.
    mouseHelper_->SetWindowRect({b.x, b.y, b.x + b.width, b.y + b.height});
}

bool CButton::OnLButtonDown(WindowHandle window, bool, int, int, uint32_t) {
    // A disabled button leaves the click to the system button, which reports command id 0.
    if (!enabled_) return false;
    // With the capture the release arrives here even when the pointer has left the window. The
    // window captured is the one that got the press, which may be the helper.
    pui::SetCapture(window);
    callDefault_ = false;
    return false;
}

bool CButton::OnLButtonUp(WindowHandle window, int x, int y, uint32_t) {
    if (!enabled_ || window_ == pui::kNoWindow) return false;
    // Only a capture held by this window is released, not one another window has taken since.
    if (pui::GetCapture() == window) pui::ReleaseCapture();
    SetSelected(false);
    Redraw();
    // Releasing outside the button cancels the click: the selected look is already cleared, but no
    // command goes out. The point is converted from the window that got the event, then tested
    // against the button itself.
    if (!IsScreenPointInWindow(window_, ClientPointToScreen(window, x, y))) return true;
    // Last: the parent may destroy this button while it handles the command.
    SendCommand(pui::GetParent(window), static_cast<uint32_t>(commandId_), notifyValue_, window_);
    return true;
}

void CButton::OnMouseMove(WindowHandle window, int x, int y, uint32_t) {
    // A button without hover tracking leaves the capture alone during moves.
    if (!hoverTracking_) return;
    // The capture tells when the pointer leaves; the button gives it up once it has.
    if (IsScreenPointInWindow(window, ClientPointToScreen(window, x, y))) {
        if (pui::GetCapture() != window) pui::SetCapture(window);
        SetHovered(true);
    } else {
        if (pui::GetCapture() == window) pui::ReleaseCapture();
        SetHovered(false);
    }
}

LResult CButton::OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    // The pointer left our windows altogether, where no move reports it any more.
    if (message == pui::WM_MOUSELEAVE && hoverTracking_ && hovered_) {
        if (pui::GetCapture() == window) pui::ReleaseCapture();
        SetHovered(false);
    }
    return CControl::OnMessage(window, message, wParam, lParam);
}

// Mouse moves call this again and again; comparing first leaves one repaint for each real change.
void CButton::SetHovered(bool hovered) {
    // The system button's hot-state repaint, which our window layer does not have.
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    Redraw();
}

// Corners 0 and 1 open the menu below the button, 2 and 3 above it; even ones line up the left
// edges, odd ones the right edges. For an 80x24 button at (300, 200), a gap of 10 and three rows
// of 200x32, corner 0 gives (300, 234) and corner 3 gives (180, 94), since 380 - 200 = 180 and 200
// - 10 - 96 = 94.
void CButton::ShowMenu(int corner) {
    if (corner < 0 || corner > 3 || window_ == pui::kNoWindow) return;
    const ThemeSize row = theme_ ? theme_->GetSize(kMenuRowSize) : ThemeSize{200, 32};
    const int rows = static_cast<int>(menu_.RowCount());
    const int gap = static_cast<int>(10 * Scale());
    const pui::Point origin = ClientPointToScreen(window_, 0, 0);
    const pui::Rect client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const int left = origin.x;
    const int right = origin.x + client.width;
    const int top = origin.y;
    const int bottom = origin.y + client.height;
    const int x = (corner == 0 || corner == 2) ? left : right - row.cx;
    const int y = corner < 2 ? bottom + gap : top - gap - row.cy * rows;
    menu_.Popup(x, y);
}

bool CButton::HasMenu() const { return menu_.RowCount() > 0; }

ThemeSize CButton::GetPreferredSize() const {
    // Fixed apart from the scale, whatever the icon or text; fractions are cut off, so 125 percent
    // gives 30 and 110 percent gives 26.
    const int side = static_cast<int>(24 * Scale());
    return {side, side};
}

void CButton::UseCheckOnIcon() {
    // Also turns off the frame OnPaint draws round a checked button, as that appears only while no
    // checked icon is named.
    checkedIconName_ = "IDI_CHECKON";
    Redraw();
}

void CButton::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const int width = paint.Width();
    const int height = paint.Height();
    const bool hoverLook = hoverTracking_ && hovered_;

    // A selected button skips the hover fill and frame, though not the bar at the end.
    if (!IsSelected() && hoverLook) {
        if (const QBrush* brush = theme_->GetBrush(hoverColorId_)) painter.fillRect(0, 0, width, height, *brush);
        if (hoverBorderWidth_ > 0)
            DrawFrame(painter, 1, 1, width - hoverBorderWidth_ - 1, height - hoverBorderWidth_ - 1, hoverBorderWidth_,
                      ToQColor(hoverBorderColor_));
    }

    // The later choice wins: a disabled button that is also checked shows its disabled icon when
    // it has one, otherwise the checked icon if named.
    std::string iconName = iconName_;
    if (IsChecked() && !checkedIconName_.empty()) iconName = checkedIconName_;
    if (!enabled_ && !disabledIconName_.empty()) iconName = disabledIconName_;
    const QImage* image = theme_->GetImage(iconName);
    if (image) {
        // The vertical margin also serves as the side margin of left and right icons. In a 100x32
        // button a 16x16 icon gets 8, so it starts at x 8 on the left or at 100 - 16 - 8 = 76 on
        // the right.
        const int top = (height - image->height()) / 2;
        QRect target;
        if (iconPlacement_ == kIconStretched)
            target = QRect(0, 0, width, height);
        else if (iconPlacement_ == kIconCentred)
            target = QRect((width - image->width()) / 2, top, image->width(), image->height());
        else if (iconPlacement_ == kIconLeft)
            target = QRect(top, top, image->width(), image->height());
        else
            target = QRect(width - image->width() - top, top, image->width(), image->height());
        // The silhouette is made only for a disabled button without an icon name of its own for
        // that state.
        if (enabled_ || !disabledIconName_.empty())
            painter.drawImage(target, *image);
        else
            painter.drawImage(target, MakeSilhouette(*image, 0.5f));  // white at half opacity
    }

    if (!valueText_.empty() && alignment_ != kAlignNone) {
        const int pad = theme_->GetSize(kTextPadding).cx;
        // Text beside a left icon starts three paddings in: with a padding of 8 that is 24 instead
        // of 8. An icon the theme does not have leaves the text at one padding.
        const int x = (image && iconPlacement_ == kIconLeft) ? 3 * pad : pad;
        const int colorId = IsSelected() ? selectedTextColorId_ : textColorId_;
        DrawControlText(painter, theme_->GetFont(fontId_).Font(), ToQColor(theme_->GetColor(colorId)),
                        QRect(x, 0, width - 2 * pad, height), valueText_, alignment_, true);
    }

    // A checked button shows its state by either its icon or this frame, and the frame then
    // replaces the normal border.
    if (!IsChecked() || !checkedIconName_.empty())
        DrawBorder(painter, width, height);
    else
        DrawFrame(painter, 0, 0, width - 1, height - 1, 1, ToQColor(theme_->GetColor(kCheckedFrameColor)));

    if (barWidth_ > 0 && (IsSelected() || hoverLook)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ToQColor(barColor_), barWidth_, Qt::SolidLine, Qt::FlatCap));
        // The pen is centred on the line, so it runs half a bar width in: a bar of 4 has its
        // centre at 2 and covers 0 to 4. Coming last, it lies over the border.
        painter.drawLine(barWidth_ / 2, 0, barWidth_ / 2, height);
        painter.restore();
    }
}

bool CButton::CMouseHelper::OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) {
    // The helper's own handle goes along with x and y, which are relative to it, so the button
    // captures and converts for the right window.
    if (button_.Handle() != pui::kNoWindow) button_.OnLButtonDown(window, doubleClick, x, y, keyFlags);
    callDefault_ = false;
    return true;
}

bool CButton::CMouseHelper::OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) {
    if (button_.Handle() != pui::kNoWindow) button_.OnLButtonUp(window, x, y, keyFlags);
    callDefault_ = false;
    return true;
}

void CButton::CMouseHelper::OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) {
    // Hover over a transparent button works through this, with the helper holding the capture.
    if (button_.Handle() != pui::kNoWindow) button_.OnMouseMove(window, x, y, keyFlags);
    callDefault_ = false;
}

}  // namespace ui
