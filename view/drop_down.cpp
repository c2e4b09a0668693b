/*
 * Wraps the platform's combo box as two controls, one that can have an edit field and one that is
 * a plain list. Both go through CreateCombo, which makes the window, sizes it and fills it from
 * items_; until then items and text wait in members, and afterwards they are read and written by
 * messages. An entry has a shown text and may have a value of its own: SetText looks for the value
 * first, and GetText prefers to return it. CDropBox also hooks its edit field through EditProc, to
 * paint the hint and to pass on Enter and Escape.
 */
#include "view/drop_down.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <charconv>

#include "platform/ui/paint.h"
#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kHintColor = 3;
constexpr int kListHeight = 320;    // the opened list, at 96 DPI
constexpr int kDroppedWidth = 220;  // the opened list's least width, at 96 DPI
// Command words for the parent: id 1 or 2 in the low word, notify code 1 in the high word.
constexpr WParam kOk = pui::MakeWParam(1, 1);
constexpr WParam kCancel = pui::MakeWParam(2, 2);

int Scaled(int value) { return static_cast<int>(static_cast<float>(value) * static_cast<float>(g_dpiScale) / 100.0f); }

std::string EntryText(WindowHandle combo, int index) {
    std::string text;
    // The message gets the address of a string object here, so no length has to be asked for
    // first.
    pui::SendMessage(combo, pui::CB_GETLBTEXT, static_cast<WParam>(index), reinterpret_cast<LParam>(&text));
    return text;
}

// The entry's own copy of its value; empty when it has none.
std::string EntryValue(WindowHandle combo, int index) {
    const auto* value = reinterpret_cast<const std::string*>(
        pui::SendMessage(combo, pui::CB_GETITEMDATA, static_cast<WParam>(index), 0));
    // A failed query answers CB_ERR, not null, and that must not be followed as a pointer.
    return value && reinterpret_cast<LResult>(value) != pui::CB_ERR ? *value : std::string();
}

int Count(WindowHandle combo) { return static_cast<int>(pui::SendMessage(combo, pui::CB_GETCOUNT, 0, 0)); }

int FindText(WindowHandle combo, uint32_t message, const std::string& text) {
    // Starting at -1 searches from the first entry. No match gives a negative index, which is why
    // callers test for >= 0.
    return static_cast<int>(
        pui::SendMessage(combo, message, static_cast<WParam>(-1), reinterpret_cast<LParam>(text.c_str())));
}

std::vector<std::pair<std::string, std::string>> PairsOf(const std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(texts.size());
    // An empty value marks an entry without one; GetText then returns the shown text.
    for (const std::string& text : texts) pairs.emplace_back(text, std::string());
    return pairs;
}
}  // namespace

// ---- both ----

void CDropDown::OnPaint(WindowHandle) {}

bool CDropDown::CreateCombo(WindowHandle parent, const Bounds& bounds, uint32_t style, bool wide) {
    // A combo box's creation height covers the opened list too, so the caller's height is not used
    // here but for the closed field further down.
    const Bounds opened{bounds.x, bounds.y, bounds.width, Scaled(kListHeight)};
    if (!CWindow::Create(parent, "ComboBox", style, &opened, "", static_cast<uint32_t>(commandId_))) return false;
    if (theme_) {
        if (const QFont* font = theme_->GetFont(fontId_).Font())
            pui::SendMessage(window_, pui::WM_SETFONT, reinterpret_cast<WParam>(font), 1);
    }
    if (wide) pui::SendMessage(window_, pui::CB_SETDROPPEDWIDTH, static_cast<WParam>(Scaled(kDroppedWidth)), 0);
    const auto info = pui::GetComboBoxInfo(window_);
    const int inset = info ? info->item.y : 0;
    // Item -1 is the closed field. Its inset is taken off at top and bottom so that the whole box
    // gets the caller's height: 28 with an inset of 3 leaves 22.
    pui::SendMessage(window_, pui::CB_SETITEMHEIGHT, static_cast<WParam>(-1), bounds.height - 2 * inset);
    FillComboItems(items_);
    return true;
}

// Gives the index of the chosen entry, not a number read from its text; -1 when none is chosen.
void CDropDown::GetInt(int& value) const {
    value = static_cast<int>(pui::SendMessage(window_, pui::CB_GETCURSEL, 0, 0));
}

// Reads the shown text as a percentage: 150 becomes 1.5.
void CDropDown::GetFloat(float& value) const { value = TextToFloat(GetWindowTextString()) / 100.0f; }

// Finds the entry by its shown text, so of two entries with the same text the first one's value is
// returned. Text that matches no entry, such as typed text, comes back unchanged.
void CDropDown::GetText(std::string& text) const {
    const std::string shown = GetWindowTextString();
    const int count = Count(window_);
    for (int i = 0; i < count; ++i) {
        const std::string entry = EntryText(window_, i);
        if (entry != shown) continue;
        const std::string value = EntryValue(window_, i);
        text = value.empty() ? entry : value;
        return;
    }
    text = shown;
}

void CDropDown::SetFloat(float value) {
    char buffer[64];
    // Two decimals when the hundredths are not zero: 12.5 gives 1250 % 100 = 50 and shows "12.50",
    // 25 shows "25".
    const int decimals = static_cast<int>(value * 100.0f) % 100 != 0 ? 2 : 0;
    // to_chars ignores the locale, so the decimal separator is a point everywhere. On an error the
    // text is empty.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
    ShowText(std::string(buffer, error == std::errc() ? end : buffer));
}

void CDropDown::SetInt(int value) {
    // The number is an index in a list-only box and a text elsewhere: 2 selects the third entry in
    // the one and shows "2" in the other.
    if (listOnly_ && window_ != pui::kNoWindow)
        Select(value);
    else
        ShowText(std::to_string(value));
}

int CDropDown::FindValue(const std::string& value) const {
    const int count = Count(window_);
    for (int i = 0; i < count; ++i) {
        if (EntryValue(window_, i) == value) return i;
    }
    return -1;
}

void CDropDown::Select(int index) const { pui::SendMessage(window_, pui::CB_SETCURSEL, static_cast<WParam>(index), 0); }

void CDropDown::ShowText(const std::string& text) {
    // Before the window exists the text waits as the value text, chosen when the list fills.
    if (window_ == pui::kNoWindow)
        valueText_ = text;
    else
        pui::SetWindowText(window_, text);
}

// ---- CDropBox ----

CDropBox::CDropBox(int commandId, int fontId) {
    commandId_ = commandId;
    fontId_ = fontId;
}

// The edit field's procedure is a member: it is detached before the members go.
CDropBox::~CDropBox() { DetachWindowTarget(edit_); }

bool CDropBox::Create(WindowHandle parent, const Bounds& bounds) {
    const uint32_t style = pui::WS_CHILD | pui::WS_VSCROLL | pui::CBS_AUTOHSCROLL |
                           (listOnly_ ? pui::CBS_DROPDOWNLIST : pui::CBS_DROPDOWN) | (sorted_ ? pui::CBS_SORT : 0);
    if (!CreateCombo(parent, bounds, style, true)) return false;
    // From here on the edit field's messages pass through editProc_ first. It lives inside this
    // object, hence the detaching in the destructor.
    const auto info = pui::GetComboBoxInfo(window_);
    edit_ = info ? info->edit : pui::kNoWindow;
    if (edit_ != pui::kNoWindow) pui::SetWindowTarget(edit_, &editProc_);
    CWindow::Show(true);
    return true;
}

LResult CDropBox::OnCtlColorEdit(WindowHandle, pui::ControlColors* colors, WindowHandle, int) {
    if (!theme_) return 0;
    const uint32_t fill = theme_->GetColor(FieldColorId()) & 0xFFFFFF;
    // The colours go out through the structure when there is one; the brush for the field's
    // background is the return value. Without a theme, 0 is returned and nothing is set.
    if (colors) {
        colors->background = fill;
        colors->brush = fill;
        colors->text = theme_->GetColor(textColorId_) & 0xFFFFFF;
    }
    return reinterpret_cast<LResult>(theme_->GetBrush(FieldColorId()));
}

void CDropBox::SetText(const std::string& text) {
    if (window_ == pui::kNoWindow) return CControl::SetText(text);
    if (const int byValue = FindValue(text); byValue >= 0) return Select(byValue);
    if (const int exact = FindText(window_, pui::CB_FINDSTRINGEXACT, text); exact >= 0) return Select(exact);
    // A prefix match only moves the list's selection; the line below then puts the caller's text
    // in the field. With an entry "1920x1080", the text "1920" selects it but the field reads
    // "1920".
    if (const int prefix = FindText(window_, pui::CB_FINDSTRING, text); prefix >= 0) Select(prefix);
    pui::SetWindowText(window_, text);
}

void CDropBox::SetItems(const std::vector<std::string>& items) {
    items_ = PairsOf(items);
    if (window_ != pui::kNoWindow) FillComboItems(items_);
}

// Only stored, so the pairs have to be set before Create, which fills the list from items_.
void CDropBox::SetItemPairs(const ItemPairs& pairs) { items_ = pairs; }

bool CDropBox::EditProc::OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam,
                                          LResult& result) {
    result = 0;
    // True means the hint was painted and the message is done; false lets the field paint itself.
    if (message == pui::WM_PAINT) return box_.PaintEdit(window);
    // Posted to the combo's parent, so that Enter and Escape typed in the field reach the dialog
    // as commands. The key still goes on to the field, because the result is false.
    if (message == pui::WM_KEYDOWN && (wParam == pui::VK_RETURN || wParam == pui::VK_ESCAPE))
        pui::PostMessage(pui::GetParent(box_.Handle()), pui::WM_COMMAND, wParam == pui::VK_RETURN ? kOk : kCancel, 0);
    return false;
}

bool CDropBox::PaintEdit(WindowHandle edit) const {
    // All reasons to decline are checked before anything is drawn, so a false never leaves a
    // half-painted field.
    if (hint_.empty() || !pui::GetWindowText(edit).empty() || !theme_) return false;
    QPainter* painter = pui::GetPaintPainter(edit);
    const auto client = pui::GetClientRect(edit);
    if (!painter || !client) return false;
    if (const QBrush* brush = theme_->GetBrush(FieldColorId())) painter->fillRect(0, 0, client->width, client->height, *brush);
    QFont font;
    // The font is copied, so making it italic does not change the one the field uses for typed
    // text.
    if (const auto* current = reinterpret_cast<const QFont*>(pui::SendMessage(edit, pui::WM_GETFONT, 0, 0)))
        font = *current;
    font.setItalic(true);
    const int margin = Scaled(4);
    DrawControlText(*painter, &font, ToQColor(theme_->GetColor(kHintColor)),
                    QRect(margin, 0, client->width - 2 * margin, client->height), hint_, alignment_, true);
    return true;
}

// ---- CDropList ----

CDropList::CDropList(int commandId) { commandId_ = commandId; }

CDropList::~CDropList() = default;

bool CDropList::Create(WindowHandle parent, const Bounds& bounds) {
    if (!CreateCombo(parent, bounds, pui::WS_CHILD | pui::WS_VSCROLL | pui::CBS_DROPDOWNLIST, false)) return false;
    CWindow::Show(true);
    return true;
}

// Text that fits no value and no entry's beginning leaves the selection as it was, since a plain
// list has no field to hold free text.
void CDropList::SetText(const std::string& text) {
    if (window_ == pui::kNoWindow) return CControl::SetText(text);
    if (const int byValue = FindValue(text); byValue >= 0) return Select(byValue);
    if (const int exact = FindText(window_, pui::CB_FINDSTRINGEXACT, text); exact >= 0) Select(exact);
    if (const int prefix = FindText(window_, pui::CB_FINDSTRING, text); prefix >= 0) Select(prefix);
}

// Only stored, for Create to fill the list with; SetItemPairs also refills a list that already
// exists.
void CDropList::SetItems(const std::vector<std::string>& items) { items_ = PairsOf(items); }

void CDropList::SetItemPairs(const ItemPairs& pairs) {
    items_ = pairs;
    if (window_ != pui::kNoWindow) FillComboItems(items_);
}

}  // namespace ui
