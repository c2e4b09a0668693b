/*
 * Lets the user see and change a folder that the core stores as an option. The base class does the
 * work for both pages, which differ only in caption, page id, option key and label. Showing the
 * page asks the core for the folder and puts it in the field, and the chooser replaces only the
 * field's text. The core hears of a new folder on Save, which compares the field with the answer
 * kept in read_.
 */
#include "view/dialogs/panel_output_folder.h"

#include "base/protocol/codes.h"
#include "platform/ui/choosers.h"
#include "view/edit.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr int kFieldColorId = 22;
constexpr int kFieldTextColorId = 58;
constexpr int kButtonColorId = 35;
}  // namespace

CPanelOutputFolder::CPanelOutputFolder(const std::string& caption, int pageId, const std::string& key,
                                       const std::string& labelText)
    : CPanel(caption, pageId), key_(key) {
    SetTemplates({
        {kControlLabel, labelText, 0, {24, 76, 440, 16}},
        {kControlEdit, "", kFolderField, {24, 98, 440, 30}},
        {kControlButton, "...", kChooseFolderButton, {470, 98, 60, 30}},
    });
    CreateControls();
}

bool CPanelOutputFolder::ShowControls() {
    // The text is loaded before the base class makes the windows; the looks follow once that is
    // done, whatever it returned.
    LoadFolder();
    const bool shown = CControlParent::ShowControls();
    if (auto* field = dynamic_cast<CEdit*>(FindControl(kFolderField))) {
        field->SetBackgroundColor(kFieldColorId);
        field->SetHighlightColorId(kFieldColorId);
        field->SetTextColorId(kFieldTextColorId);
        // Typing is blocked, so the text comes either from the core's answer or from the folder
        // chooser.
        field->SetReadOnly(true);
        field->Redraw();
    }
    if (CControl* button = FindControl(kChooseFolderButton)) {
        button->SetAlignment(kAlignCentre);
        button->SetBackgroundColor(kButtonColorId);
        button->Redraw();
    }
    return shown;
}

void CPanelOutputFolder::LoadFolder() {
    read_.push_back({key_, ""});
    if (g_view) g_view->DoCommand(kestrava::CMD_GET_OPTIONS, &read_);
    // The answer is searched by key rather than by position, and entries under other keys are
    // ignored.
    for (const OptionEntry& option : read_) {
        if (option.key == key_) SetControlText(kFolderField, option.value);
    }
}

void CPanelOutputFolder::ChooseFolder() {
    std::string current;
    GetControlText(kFolderField, current);
    // Without a view the chooser opens with no owner window.
    const WindowHandle owner = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    const std::string folder = pui::GetChoosers().PickFolder(owner, "Select Folder", current);
    if (!folder.empty()) SetControlText(kFolderField, folder);
}

void CPanelOutputFolder::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    // Both folder pages give their button the same id, so the window test tells whose button was
    // pressed.
    if (window == window_ && id == kChooseFolderButton) ChooseFolder();
}

void CPanelOutputFolder::Save() {
    std::string folder;
    GetControlText(kFolderField, folder);
    for (const OptionEntry& option : read_) {
        // When read_ has no entry under the key, nothing is sent, even with a folder in the field.
        // If the entry holds /a, a field with /b sends /b, while /a or an empty field sends
        // nothing.
        if (option.key != key_ || folder.empty() || folder == option.value) continue;
        OptionList changed = {{key_, folder}};
        if (g_view) g_view->DoCommand(kestrava::CMD_SET_OPTIONS, &changed);
        // One command per Save is enough, so the search ends here.
        return;
    }
}

CPanelSnapshots::CPanelSnapshots()
    : CPanelOutputFolder("Snapshots", kSnapshotsPageId, "snap_path", "Folder location to save snapshots") {}

CPanelRecordings::CPanelRecordings()
    : CPanelOutputFolder("Recordings", kRecordingsPageId, "rec_path", "Folder location to save video recordings") {}

}  // namespace ui
