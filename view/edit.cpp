/*
 * Runs a one-line "Edit" window for dialogs. The typed text lives in the window and is not copied
 * back to valueText_, which holds what SetText was given and fills the field on creation. Key,
 * character, focus and paint handlers see a message first and clear callDefault_ when the edit's
 * own processing must not follow. Enter, Esc and focus changes go through Notify, which reads the
 * window's text afresh and sends it to the parent.
 */
#include "view/edit.h"

#include <QFont>

#include "platform/ui/beep.h"
#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kEditTextColor = 2;
constexpr int kEditBackgroundColor = 8;
constexpr int kPlaceholderColor = 3;
constexpr uint32_t kEnterChar = 13;
constexpr uint32_t kEscapeChar = 27;

// Control characters such as Backspace (8) count as unprintable, so the digits-only filter lets
// them through to the edit.
bool IsPrintable(uint32_t character) { return character >= 0x20 && character != 0x7F; }
}  // namespace

void CollapseEditSelection(WindowHandle edit) {
    pui::SendMessage(edit, pui::EM_SETSEL, 0, 0);
    pui::SendMessage(edit, pui::EM_SCROLLCARET, 0, 0);
}

CEdit::CEdit(int commandId) {
    commandId_ = commandId;
    // Must run before textColorId_ changes: the selected colour follows the text colour only while
    // the two are still equal, so a distinct one is kept.
    if (selectedTextColorId_ == textColorId_) selectedTextColorId_ = kEditTextColor;
    textColorId_ = kEditTextColor;
}

CEdit::~CEdit() = default;

bool CEdit::Create(WindowHandle parent, const Bounds& bounds) {
    // The flags are read here once; SetMasked or SetDigitsOnly after creation leaves the window's
    // style as it is.
    const uint32_t style = digitsOnly_ ? (pui::ES_NUMBER | pui::ES_AUTOHSCROLL | pui::ES_RIGHT) : pui::ES_AUTOHSCROLL;
    return CreateEditWindow(parent, bounds, masked_ ? style | pui::ES_PASSWORD : style);
}

bool CEdit::CreateEditWindow(WindowHandle parent, const Bounds& bounds, uint32_t style) {
    if (!CWindow::Create(parent, "Edit", style | pui::WS_CHILD, &bounds, "", 0)) return false;
    if (theme_) {
        // The message carries the theme's QFont by pointer; OnPaint reads it back with WM_GETFONT
        // as the same type.
        if (const QFont* font = theme_->GetFont(fontId_).Font())
            pui::SendMessage(window_, pui::WM_SETFONT, reinterpret_cast<WParam>(font), 1);
    }
    SetBackgroundColor(kEditBackgroundColor);
    // The window is made with an empty title, so a text set before creation reaches the field only
    // here.
    SetText(valueText_);
    Show(true);
    return true;
}

void CEdit::GetText(std::string& text) const {
    text = window_ != pui::kNoWindow ? GetWindowTextString() : valueText_;
}

void CEdit::GetInt(int& value) const {
    std::string text;
    GetText(text);
    value = TextToInt(text);
}

void CEdit::SetText(const std::string& text) {
    if (valueText_ != text) valueText_ = text;
    if (window_ != pui::kNoWindow) pui::SetWindowText(window_, text);
}

void CEdit::SetInt(int value) { SetText(std::to_string(value)); }

void CEdit::Notify(uint32_t event) {
    const std::string text = GetWindowTextString();
    // Replacing the copy ends the pointer handed out by the previous notification. It must be done
    // before the send, as lParam points into the new copy.
    notificationText_ = text.empty() ? nullptr : std::make_unique<std::string>(text);
    pui::SendMessage(pui::GetParent(window_), pui::WM_COMMAND, pui::MakeWParam(notifyValue_, event),
                     reinterpret_cast<LParam>(NotificationText()));
}

void CEdit::CollapseSelection() { CollapseEditSelection(window_); }

void CEdit::OnKeyDown(WindowHandle, uint32_t virtualKey, bool, int, uint32_t) {
    // Delete is caught as a key here because the read-only check in OnChar sees characters only.
    if (readOnly_ && virtualKey == pui::VK_DELETE) {
        pui::Beep();
        callDefault_ = false;
    }
}

void CEdit::OnChar(WindowHandle, uint32_t character, int) {
    // Read-only refuses every character, Enter and Esc included, so neither notifies the parent
    // from such a field.
    if (readOnly_) {
        pui::Beep();
        callDefault_ = false;
        return;
    }
    if (character == kEnterChar) {
        CollapseSelection();
        pui::SetFocus(pui::kNoWindow);  // the focus-lost notification goes out now
        callDefault_ = false;
        Notify(kEditEnter);
        return;
    }
    if (character == kEscapeChar) {
        CollapseSelection();
        // Esc is reported before the focus goes, the reverse of Enter. The focus-lost notification
        // that follows reads the window again and carries whatever text the field holds by then.
        Notify(kEditEscape);
        pui::SetFocus(pui::kNoWindow);
        callDefault_ = false;
        return;
    }
    // '5' passes; '-' (45) and letters beep and are dropped, so no minus sign can be typed.
    if (digitsOnly_ && IsPrintable(character) && (character < '0' || character > '9')) {
        pui::Beep();
        callDefault_ = false;
    }
}

void CEdit::OnKillFocus(WindowHandle, WindowHandle) {
    CollapseSelection();
    Notify(kEditFocusLost);
}

void CEdit::OnSetFocus(WindowHandle, WindowHandle) { Notify(kEditFocusGained); }

void CEdit::OnPaint(WindowHandle window) {
    if (placeholder_.empty() || !GetWindowTextString().empty()) return;  // the edit paints its text
    CPaintScope paint(*this);
    if (!paint.IsValid()) return;
    // A copy, so that the italic does not change the font the window and theme share.
    QFont font;
    if (const auto* current = reinterpret_cast<const QFont*>(pui::SendMessage(window, pui::WM_GETFONT, 0, 0)))
        font = *current;
    font.setItalic(true);
    // The scale is a percentage: at 150, s is 1.5, the text starts at 6 and the width shrinks by
    // 12, leaving 6 pixels on either side.
    const float s = static_cast<float>(g_dpiScale) / 100.0f;
    const QRect rect(static_cast<int>(4 * s), 0, paint.Width() - static_cast<int>(8 * s), paint.Height());
    const QColor color = theme_ ? ToQColor(theme_->GetColor(kPlaceholderColor)) : QColor(Qt::gray);
    DrawControlText(paint.Painter(), &font, color, rect, placeholder_, alignment_, true);
    callDefault_ = false;
}

}  // namespace ui
