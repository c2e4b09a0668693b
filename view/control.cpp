/*
 * Keeps a control's value as one text and converts it on each numeric read or write. The number
 * setters format into that text and the getters parse it again, so a bad text shows up as an
 * exception on reading, not on writing. Combo boxes are filled from pairs of shown text and value,
 * with the value text deciding the selection. Several virtual methods do nothing here and serve as
 * defaults for derived controls.
 */
#include "view/control.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <stdexcept>

#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace {

// The part a C library conversion reads: leading white space skipped, then a "+" that a
// number follows (from_chars takes only "-").
const char* NumberStart(const std::string& text) {
    const char* p = text.c_str();
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    // " +12" is read from "12", but "+-3" stays at the plus sign, so the conversion fails instead
    // of giving -3.
    if (*p == '+' && p[1] != '-' && p[1] != '+') ++p;
    return p;
}

}  // namespace

CControl::CControl() = default;

CControl::~CControl() = default;

void CControl::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid()) return;
    DrawBorder(paint.Painter(), paint.Width(), paint.Height());
}

bool CControl::Create(WindowHandle, const Bounds&) { return false; }

// When the conversion throws, the caller's variable keeps its old value; GetInt behaves the same
// way.
void CControl::GetFloat(float& value) const { value = TextToFloat(valueText_); }

void CControl::GetInt(int& value) const { value = TextToInt(valueText_); }

void CControl::GetText(std::string& text) const { text = valueText_; }

void CControl::GetLayout(ControlLayout& layout) const { layout = layout_; }

void CControl::GetBorder(ControlBorder& border) const { border = border_; }

void CControl::SetItems(const std::vector<std::string>&) {}

void CControl::SetItemPairs(const std::vector<std::pair<std::string, std::string>>&) {}

void CControl::SetFloat(float value) {
    // The longest finite float needs 47 characters: a sign, 39 digits, the point and six decimals.
    // 0.5 becomes "0.500000".
    char buffer[64];
    // Locale-independent "%f": the user interface always shows a decimal point.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                            std::chars_format::fixed, 6);
    valueText_.assign(buffer, error == std::errc() ? end : buffer);
}

void CControl::SetInt(int value) { valueText_ = std::to_string(value); }

void CControl::SetText(const std::string& text) {
    if (valueText_ == text) return;
    valueText_ = text;
    Redraw();
}

void CControl::SetLayout(const ControlLayout& layout) { layout_ = layout; }

void CControl::SetBorder(const ControlBorder& border) { border_ = border; }

void CControl::ShowMenu(int) {}

bool CControl::HasMenu() const { return false; }

ThemeSize CControl::GetPreferredSize() const { return {}; }

void CControl::ResetToDefault() {}

void CControl::SetTextFromPtr(const char* text) {
    valueText_ = text ? text : "";
    Redraw();
}

void CControl::FillComboItems(const std::vector<std::pair<std::string, std::string>>& pairs) {
    namespace pui = platform::ui;
    pui::SendMessage(window_, pui::CB_RESETCONTENT, 0, 0);
    for (const auto& [text, value] : pairs) {
        const LResult index = pui::SendMessage(window_, pui::CB_ADDSTRING, 0, reinterpret_cast<LParam>(text.c_str()));
        // A negative result means the entry was not added, so there is no index to attach a value
        // to.
        if (index >= 0)
            pui::SendMessage(window_, pui::CB_SETITEMDATA, static_cast<WParam>(index), reinterpret_cast<LParam>(&value));
    }
    if (valueText_.empty()) {
        pui::SendMessage(window_, pui::CB_SETCURSEL, 0, 0);
        return;
    }
    LResult index = pui::CB_ERR;
    // The first matching pair wins, and a pair with an empty value is matched by its text. The
    // entry is then looked up by text because a sorted combo box may order entries differently
    // from the pairs. With ("Low", "1") and ("High", "2"), value text "2" selects "High".
    for (const auto& [text, value] : pairs) {
        if (value == valueText_ || (value.empty() && text == valueText_)) {
            index = pui::SendMessage(window_, pui::CB_FINDSTRINGEXACT, static_cast<WParam>(-1),
                                     reinterpret_cast<LParam>(text.c_str()));
            break;
        }
    }
    if (index >= 0) {
        pui::SendMessage(window_, pui::CB_SETCURSEL, static_cast<WParam>(index), 0);
        return;
    }
    // The selection is cleared first, then the unmatched value is written into the field, so that
    // a value outside the list stays visible.
    pui::SendMessage(window_, pui::CB_SETCURSEL, static_cast<WParam>(-1), 0);
    pui::SetWindowText(window_, valueText_);
}

// A border of 2 in a 100 x 30 control gives a frame of 97 x 27 at (1, 1).
void CControl::DrawBorder(QPainter& painter, int width, int height) const {
    if (border_.width <= 0) return;
    DrawFrame(painter, 1, 1, width - border_.width - 1, height - border_.width - 1, border_.width,
              ToQColor(border_.color));
}

// Parsing stops at the first character that does not fit, so "12px" gives 12. An empty text or
// "px" throws invalid_argument, and "99999999999" throws out_of_range.
int TextToInt(const std::string& text) {
    const char* start = NumberStart(text);
    const char* end = text.c_str() + text.size();
    int parsed = 0;
    const auto [stop, error] = std::from_chars(start, end, parsed, 10);
    if (error == std::errc::invalid_argument || stop == start) throw std::invalid_argument("invalid stoi argument");
    if (error == std::errc::result_out_of_range) throw std::out_of_range("stoi argument out of range");
    return parsed;
}

// The decimal separator is a point whatever the locale: "1.5" gives 1.5, while "1,5" stops at the
// comma and gives 1. Exponents such as "1e3" are accepted.
float TextToFloat(const std::string& text) {
    const char* start = NumberStart(text);
    const char* end = text.c_str() + text.size();
    float parsed = 0.0f;
    const auto [stop, error] = std::from_chars(start, end, parsed, std::chars_format::general);
    if (error == std::errc::invalid_argument || stop == start) throw std::invalid_argument("invalid stof argument");
    if (error == std::errc::result_out_of_range) throw std::out_of_range("stof argument out of range");
    return parsed;
}

}  // namespace ui
