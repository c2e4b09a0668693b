/*
 * Fills a drop list with capture targets when the dialog is shown and turns the chosen item back
 * into a source record when it ends. A subclass supplies the id-to-text map. Each item carries its
 * id in decimal as its value, and EndDialog parses that value and looks it up in the same map, so
 * entries_ must stay as it was when the list was filled.
 */
#include "view/dialogs/capture_picker.h"

#include <charconv>
#include <optional>

#include "platform/ui/control_messages.h"
#include "view/drop_down.h"

namespace ui {

namespace pui = platform::ui;

namespace {

// The whole text as an unsigned decimal; nothing for an empty text, signs, spaces, letters or
// a number beyond 64 bits.
std::optional<uint64_t> ParseHandle(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The number must use up the whole text: "12a" parses to 12 but stops at the "a", so it is
    // refused.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

CDlgCapturePicker::CDlgCapturePicker(const std::string& name, const std::string& prompt, int32_t kind) : kind_(kind) {
    SetName(name);
    SetRequestedSize(640, 220);
    SetTemplates({
        {kControlLabel, prompt, 0, {24, 106, 592, 16}},
        {kControlDropList, "", kPickerList, {24, 128, 456, 30}},
        {kControlButton, "Add", 1, {496, 128, 120, 32}},
        {kControlLabel, "Last added", kPickerHeadline, {24, 192, 440, 30}},
        {kControlButton, "Cancel", 2, {496, 170, 120, 32}},
    });
    CreateControls();
}

bool CDlgCapturePicker::ShowControls() {
    if (!CDialog::ShowControls()) return false;
    // Read here and not in the constructor, where the subclass's ListEntries cannot be reached
    // yet.
    entries_ = ListEntries();
    ItemPairs items;
    for (const auto& [handle, text] : entries_) items.emplace_back(text, std::to_string(handle));
    if (CControl* headline = FindControl(kPickerHeadline)) headline->Show(false);
    if (CControl* list = FindControl(kPickerList)) {
        static const char kCue[] = "Select from the list";
        pui::SendMessage(list->Handle(), pui::CB_SETCUEBANNER, 0, reinterpret_cast<LParam>(kCue));
        pui::SetFocus(list->Handle());
        list->SetItemPairs(items);
        // Filling chooses the first entry; the user is to choose, so the cue shows instead.
        pui::SendMessage(list->Handle(), pui::CB_SETCURSEL, static_cast<WParam>(-1), 0);
    }
    return true;
}

void CDlgCapturePicker::EndDialog(int code) {
    if (code == kDialogOk) {
        result_.kind = kind_;
        // Cleared first, so an earlier choice cannot survive an "Add" with nothing chosen. Other
        // codes leave the result untouched.
        result_.handle = 0;
        result_.name.clear();
        std::string value;
        if (const CControl* list = FindControl(kPickerList)) list->GetText(value);
        const std::optional<uint64_t> handle = ParseHandle(value);
        // Text that is no number takes the same path as an unknown id: end(), and the cleared
        // result stands.
        if (const auto entry = handle ? entries_.find(*handle) : entries_.end(); entry != entries_.end()) {
            result_.handle = entry->first;
            result_.name = entry->second;
        }
    }
    CDialog::EndDialog(code);
}

}  // namespace ui
