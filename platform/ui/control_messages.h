#pragma once
// Edit and combo-box windows (window classes kEdit and kComboBox): their style bits, the
// messages they answer by default and the notifications they send, with the classic numbers.
// Texts travel as UTF-8: a `const char*` (null-terminated) in, a `std::string*` to fill out.
//
//   const WindowHandle combo = CreateWindow({.parent = dialog, .style = WS_CHILD | CBS_DROPDOWNLIST,
//                                            .bounds = {10, 10, 200, 240}, .id = 21,
//                                            .windowClass = WindowClass::kComboBox});
//   SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LParam>("Preset 1"));
//   SendMessage(combo, CB_SETCURSEL, 0, 0);
//
// Keys and characters reach the window's target first (WM_KEYDOWN, then WM_CHAR for each
// character of the key); when the target swallows either, the control never sees the key.
// WM_SETFOCUS and WM_KILLFOCUS arrive as the keyboard focus enters and leaves the control; a
// SetFocus(kNoWindow) delivers WM_KILLFOCUS before it returns. Before painting, a control asks
// its parent for colours with WM_CTLCOLOREDIT (see ControlColors); a target that answers
// WM_PAINT itself (without the default processing) paints instead of the control.
#include <cstdint>
#include <optional>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace platform::ui {

// "Edit" styles.
inline constexpr uint32_t ES_CENTER = 0x0001;
inline constexpr uint32_t ES_RIGHT = 0x0002;
inline constexpr uint32_t ES_MULTILINE = 0x0004;  // several lines; Tab and Enter are typed
inline constexpr uint32_t ES_PASSWORD = 0x0020;   // characters shown masked
inline constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
// Single-line: the text scrolls (always, here). Multi-line: without it the lines wrap at words.
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
// Only digits: anything else typed or pasted is refused with a beep.
inline constexpr uint32_t ES_NUMBER = 0x2000;

// "ComboBox" styles: an editable field with a list, or a list only; sorted insertion.
inline constexpr uint32_t CBS_DROPDOWN = 0x0002;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
inline constexpr uint32_t CBS_AUTOHSCROLL = 0x0040;
inline constexpr uint32_t CBS_SORT = 0x0100;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;

// Messages of every window.
inline constexpr uint32_t WM_SETFONT = 0x0030;  // wParam const QFont* (copied), lParam redraw
inline constexpr uint32_t WM_GETFONT = 0x0031;  // answers the window's const QFont*, or 0

// The "device context" of WM_CTLCOLOREDIT (wParam points to it, lParam is the asking
// control): the parent sets the text colour and the colour behind the characters (0x00BBGGRR)
// and answers the address of the QBrush that fills the field; an answer of 0 keeps the
// system's colours.
struct ControlColors {
    std::optional<uint32_t> text;
    std::optional<uint32_t> background;
    std::optional<uint32_t> brush;
};

// Edit messages.
// wParam start, lParam end (character positions); end -1 is the end of the text, start -1
// removes the selection and keeps the caret.
inline constexpr uint32_t EM_GETSEL = 0x00B0;  // answers MakeLParam(start, end)
inline constexpr uint32_t EM_SETSEL = 0x00B1;
inline constexpr uint32_t EM_SCROLLCARET = 0x00B7;
// wParam 1: the cue text shows also while the edit has the focus; lParam const char*.
inline constexpr uint32_t EM_SETCUEBANNER = 0x1501;

// Combo-box messages (CB_ERR for an index that names no entry). Finds go without regard to
// case; they start after the index in wParam (-1: from the first entry) and wrap around.
inline constexpr LResult CB_ERR = -1;
inline constexpr uint32_t CB_ADDSTRING = 0x0143;       // lParam text; answers its index
inline constexpr uint32_t CB_DELETESTRING = 0x0144;    // wParam index; answers the count left
inline constexpr uint32_t CB_GETCOUNT = 0x0146;
inline constexpr uint32_t CB_GETCURSEL = 0x0147;
inline constexpr uint32_t CB_GETLBTEXT = 0x0148;       // wParam index, lParam std::string* out
inline constexpr uint32_t CB_INSERTSTRING = 0x014A;    // wParam index (-1: the end), lParam text
inline constexpr uint32_t CB_RESETCONTENT = 0x014B;
inline constexpr uint32_t CB_FINDSTRING = 0x014C;      // lParam the prefix
inline constexpr uint32_t CB_SELECTSTRING = 0x014D;    // prefix find, then select it
inline constexpr uint32_t CB_SETCURSEL = 0x014E;       // wParam index, -1 for none; the field shows it
inline constexpr uint32_t CB_SHOWDROPDOWN = 0x014F;    // wParam 1 opens the list, 0 closes it
// Item data are texts: CB_SETITEMDATA copies the std::string that lParam points to, so the
// caller's list may change freely; CB_GETITEMDATA answers the address of the entry's own copy
// (valid until that entry goes) or 0 when it has none.
inline constexpr uint32_t CB_GETITEMDATA = 0x0150;
inline constexpr uint32_t CB_SETITEMDATA = 0x0151;
inline constexpr uint32_t CB_SETITEMHEIGHT = 0x0153;   // wParam -1: the selection field's height
inline constexpr uint32_t CB_GETITEMHEIGHT = 0x0154;
inline constexpr uint32_t CB_GETDROPPEDSTATE = 0x0157;
inline constexpr uint32_t CB_FINDSTRINGEXACT = 0x0158; // lParam the whole text
inline constexpr uint32_t CB_GETDROPPEDWIDTH = 0x015F;
inline constexpr uint32_t CB_SETDROPPEDWIDTH = 0x0160; // the opened list's least width
inline constexpr uint32_t CB_SETCUEBANNER = 0x1703;    // lParam const char*: shown while nothing is chosen

// Notifications to the parent: WM_COMMAND with the combo's id in the low word, the code in the
// high word and the combo in lParam; sent for the user's changes only.
inline constexpr uint32_t CBN_SELCHANGE = 1;
inline constexpr uint32_t CBN_EDITCHANGE = 5;

// The control id of a combo box's edit field.
inline constexpr uint32_t kComboEditId = 1001;

struct ComboBoxInfo {
    Rect item;    // the selection field inside the frame, in the combo's client coordinates
    Rect button;  // the arrow that opens the list
    WindowHandle edit = kNoWindow;  // the edit field's own window (editable combo boxes only)
};
// Nothing for a window that is no combo box.
std::optional<ComboBoxInfo> GetComboBoxInfo(WindowHandle combo);

}  // namespace platform::ui
