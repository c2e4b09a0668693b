#pragma once
// The edit control of dialogs, panels and layer frames: a one-line "Edit" window in the theme's
// font and colours (text colour 2 on background 8, as the parent's WM_CTLCOLOREDIT answers
// them), optionally read-only or digits-only, with a grey italic placeholder while empty.
// It tells its parent of Enter, Esc and focus changes with WM_COMMAND: low word the notify
// value, high word the event, lParam a copy of its text (`const char*`, null when empty) that
// stays valid until the next notification or the edit's end; receivers copy it. Removing the
// focus notifies at once, so Enter arrives after the focus-lost notification. UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "view/control.h"

namespace ui {

// Events of the notifications.
inline constexpr uint32_t kEditEnter = 36959;
inline constexpr uint32_t kEditEscape = 36960;
inline constexpr uint32_t kEditFocusLost = 36961;
inline constexpr uint32_t kEditFocusGained = 36962;

class CEdit : public CControl {
public:
    explicit CEdit(int commandId);
    ~CEdit() override;

    using CControl::Create;
    // Digits-only: ES_NUMBER | ES_AUTOHSCROLL | ES_RIGHT; otherwise ES_AUTOHSCROLL.
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    // An "Edit" child with the style (plus WS_CHILD), the theme font, background colour 8 and
    // the value text, shown. False when no window could be made.
    bool CreateEditWindow(WindowHandle parent, const Bounds& bounds, uint32_t style);

    // The window's text (what the user typed), not the stored value text; the stored text
    // while there is no window.
    void GetText(std::string& text) const override;
    // The window's text as stoi reads it (std::invalid_argument, std::out_of_range).
    void GetInt(int& value) const override;
    // Stores the text and shows it in the window.
    void SetText(const std::string& text) override;
    void SetInt(int value) override;

    void OnPaint(WindowHandle window) override;
    void OnKeyDown(WindowHandle window, uint32_t virtualKey, bool down, int repeat, uint32_t keyFlags) override;
    void OnChar(WindowHandle window, uint32_t character, int repeat) override;
    void OnKillFocus(WindowHandle window, WindowHandle gaining) override;
    void OnSetFocus(WindowHandle window, WindowHandle losing) override;

    // Sends the event to the parent with a fresh copy of the window's text.
    void Notify(uint32_t event);

    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool IsDigitsOnly() const { return digitsOnly_; }
    void SetDigitsOnly(bool digitsOnly) { digitsOnly_ = digitsOnly; }
    // Characters shown masked (secrets); set before the window is made.
    void SetMasked(bool masked) { masked_ = masked; }
    const std::string& Placeholder() const { return placeholder_; }
    void SetPlaceholder(const std::string& placeholder) { placeholder_ = placeholder; }
    // The text sent with the last notification; null when it was empty.
    const char* NotificationText() const { return notificationText_ ? notificationText_->c_str() : nullptr; }

private:
    // Selection collapsed to the start, caret in view.
    void CollapseSelection();

    std::unique_ptr<std::string> notificationText_;
    bool readOnly_ = false;
    bool masked_ = false;
    bool digitsOnly_ = false;
    std::string placeholder_;
};

// Selection collapsed to the start and the caret scrolled into view: how the in-place editors
// leave their field after Enter, Esc or a lost focus.
void CollapseEditSelection(WindowHandle edit);

}  // namespace ui
