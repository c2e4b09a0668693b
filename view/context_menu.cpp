/*
 * Builds a popup out of row windows and runs it through the mouse capture. Popup lays the rows out
 * and captures the mouse, so moves and releases arrive at the menu window and not at the rows. A
 * move marks the command row under the pointer as selected, and a left release acts on that mark
 * instead of testing the point again. The selection is therefore the state the handlers share, and
 * closing has to clear it.
 */
#include "view/context_menu.h"

#include "view/control.h"
#include "view/draw.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kMenuBackground = 60;
constexpr int kMenuHighlight = 61;
constexpr int kRowSize = 111;
constexpr int kIconSize = 112;
constexpr int kRowPadding = 104;
constexpr int kMenuFont = 68;
constexpr int kTextColor = 62;
constexpr int kHighlightedTextColor = 63;
constexpr int kDisabledColor = 64;
}  // namespace

CMenuItem::CMenuItem(const std::string& text, const std::string& iconName, int commandId, WindowHandle owner)
    : text_(text), iconName_(iconName), commandId_(commandId), owner_(owner) {
    backgroundColorId_ = kMenuBackground;
    highlightColorId_ = kMenuHighlight;
}

void CMenuItem::SetDisabled(bool disabled) {
    disabled_ = disabled;
    if (disabled) SetSelected(false);
    Redraw();
}

void CMenuItem::SetIconName(const std::string& name) {
    iconName_ = name;
    Redraw();
}

void CMenuItem::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const int width = paint.Width();
    const int height = paint.Height();
    const int pad = theme_->GetSize(kRowPadding).cx;
    // The highlight wins over the other colours. A header (id 0) gets the disabled colour even
    // when it is enabled, while a text row (id 2) is no command but still gets the normal colour.
    const int colorId = IsSelected() ? kHighlightedTextColor : (!disabled_ && commandId_ > 0) ? kTextColor : kDisabledColor;

    int iconRight = 0;
    if (IsCommand() && !iconName_.empty()) {
        const ThemeSize icon = theme_->GetSize(kIconSize);
        // The icon is centred vertically and its left inset equals its top inset: in a row 32 high
        // a 16 x 16 icon sits at 8, and the text starts at 24 plus the padding.
        const int at = (height - icon.cy) / 2;
        // White on the highlight: the icon is drawn inverted while the row is highlighted.
        DrawResourceImage(painter, {at, at, at + icon.cx, at + icon.cy}, iconName_.c_str(), IsSelected(), 1.0f);
        iconRight = at + icon.cx;
    }
    if (commandId_ == kMenuSeparatorRow) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(ToQColor(theme_->GetColor(kDisabledColor)));
        painter.drawLine(pad, height / 2, width - pad, height / 2);
        painter.restore();
        return;
    }
    const QRect textRect(pad + iconRight, 0, width - (pad + iconRight), height);
    DrawControlText(painter, theme_->GetFont(kMenuFont).Font(), ToQColor(theme_->GetColor(colorId)), textRect,
                    text_, kAlignLeft, true);
}

CContextMenu::CContextMenu() { backgroundColorId_ = kMenuBackground; }

CContextMenu::~CContextMenu() {
    rows_.clear();  // the rows' windows first, then the menu's (its capture ends with it)
}

// The returned reference stays valid while more rows are added, because the vector holds pointers,
// and ends with Clear. The new row has no window until the next Popup.
CMenuItem& CContextMenu::AddItem(const std::string& text, const std::string& iconName, int commandId,
                                 WindowHandle owner) {
    rows_.push_back(std::make_unique<CMenuItem>(text, iconName, commandId, owner));
    return *rows_.back();
}

CMenuItem& CContextMenu::AddHeader(const std::string& text) { return AddItem(text, "", kMenuHeaderRow, pui::kNoWindow); }

CMenuItem& CContextMenu::AddSeparator() { return AddItem("", "", kMenuSeparatorRow, pui::kNoWindow); }

// Rows go while their parent popup still exists. window_ is emptied and the window detached from
// this object before it is destroyed, so a capture change during the destruction finds no window
// and returns at once.
void CContextMenu::Clear() {
    Close();
    rows_.clear();
    if (window_ == pui::kNoWindow) return;
    const WindowHandle window = window_;
    window_ = pui::kNoWindow;
    pui::SetWindowTarget(window, nullptr);
    pui::DestroyWindow(window);
}

void CContextMenu::Popup(int x, int y) {
    if (rows_.empty()) return;
    // Without a theme a row is 200 x 32, so three rows opened at (100, 50) cover (100, 50) to
    // (300, 146).
    const ThemeSize row = theme_ ? theme_->GetSize(kRowSize) : ThemeSize{200, 32};
    const WindowRect rect{x, y, x + row.cx, y + row.cy * static_cast<int>(rows_.size())};
    if (window_ != pui::kNoWindow) {
        SetWindowRect(rect);
    } else if (!CreateInRect(g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow, "Static", pui::WS_POPUP, &rect,
                             "", 0)) {
        return;
    }
    const int width = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    for (size_t k = 0; k < rows_.size(); ++k) {
        CMenuItem& item = *rows_[k];
        const int top = static_cast<int>(k) * row.cy;
        const WindowRect rowRect{0, top, width, top + row.cy};
        // Rows kept from an earlier Popup are only moved; rows added since then get their window
        // here.
        if (item.Handle() != pui::kNoWindow) {
            item.SetWindowRect(rowRect);
        } else if (item.CreateInRect(window_, "Static", pui::WS_CHILD, &rowRect, "", 0)) {
            item.Show(true);
        }
    }
    pui::SetCapture(window_);
    Show(true);
    pui::RaiseWindow(window_);
}

// With the mouse captured, a point may be negative or beyond the client area, which is how a click
// elsewhere is recognised. A missing client rectangle counts as outside.
bool CContextMenu::IsInsideClient(int x, int y) const {
    const auto client = pui::GetClientRect(window_);
    return client && x >= 0 && x <= client->width && y >= 0 && y <= client->height;
}

void CContextMenu::Close() {
    if (window_ == pui::kNoWindow) return;
    if (pui::GetCapture() == window_) pui::ReleaseCapture();
    Show(false);
    // A highlight left over would be chosen by a release without a move after the next Popup.
    for (auto& row : rows_) row->SetSelected(false);
}

// The point is converted while the menu is still in place, and the menu is closed before the
// replay so that it neither covers the point nor holds the capture when the click comes again.
bool CContextMenu::CloseAndReplay(int x, int y, bool rightButton) {
    const pui::Point at = ClientPointToScreen(window_, x, y);
    Close();
    pui::ReplayClick(at, rightButton);
    return true;
}

// The choice is read before Close, which clears the selection. The command is posted, not sent, so
// its handler runs after this one has returned. A release inside that chooses nothing, on a header
// for example, leaves the menu open.
bool CContextMenu::OnLButtonUp(WindowHandle, int x, int y, uint32_t) {
    CMenuItem* chosen = nullptr;
    for (auto& row : rows_) {
        if (row->IsSelected() && !row->IsDisabled()) chosen = row.get();
    }
    if (chosen) {
        const WindowHandle owner = chosen->Owner();
        const int commandId = chosen->CommandId();
        Close();
        pui::PostMessage(owner, pui::WM_COMMAND, pui::MakeWParam(static_cast<uint32_t>(commandId), 0),
                         static_cast<LParam>(window_));
        return true;
    }
    if (IsInsideClient(x, y)) return false;
    return CloseAndReplay(x, y, false);
}

// A right release inside is swallowed without choosing a row, and the menu stays open.
bool CContextMenu::OnRButtonUp(WindowHandle, int x, int y, uint32_t) {
    if (IsInsideClient(x, y)) return true;
    return CloseAndReplay(x, y, true);
}

void CContextMenu::OnCaptureChanged(WindowHandle, WindowHandle) {
    // Another window took the capture: the menu closes without a command. The capture is the
    // new holder's now, so it is not released here.
    if (window_ == pui::kNoWindow) return;
    Show(false);
    for (auto& row : rows_) row->SetSelected(false);
}

// The coordinates are relative to the menu, but each row is its own window, so the test is made in
// screen coordinates. Moving off the rows deselects the last one, so a release there chooses
// nothing.
void CContextMenu::OnMouseMove(WindowHandle, int x, int y, uint32_t) {
    const pui::Point at = ClientPointToScreen(window_, x, y);
    for (auto& row : rows_) {
        if (row->IsCommand()) row->SetSelected(!row->IsDisabled() && IsScreenPointInWindow(row->Handle(), at));
    }
}

}  // namespace ui
