/*
 * Shows five core options as two lists and three check buttons, and sends them back on Save. The
 * controls are made once in the constructor; LoadValues refills them each time the page is shown,
 * and clicks change only the check marks. Nothing reaches the core before Save, which reads the
 * values from the controls, so they are the page's only state between showing and saving.
 */
#include "view/dialogs/panel_general.h"

#include <string>
#include <vector>

#include "base/option_entry.h"
#include "base/protocol/codes.h"
#include "view/view.h"

namespace ui {

namespace {

const std::vector<std::string> kCanvasSizes = {"640x360",   "848x480",   "960x540",   "1280x720",
                                               "1600x900",  "1920x1080", "2048x1152", "2560x1440",
                                               "3200x1800", "3840x2160", "4128x2322"};
const std::vector<std::string> kFrameRates = {"24", "25", "30", "50", "60"};

// The switches by option key.
struct Switch {
    // One table ties each option key to its check button, and loading, clicking and saving all
    // walk it. A further switch needs a row here and a template with the same id in
    // GeneralTemplates.
    const char* key;
    int checkId;
};
constexpr Switch kSwitches[] = {
    {"autosave", kAutosaveCheck}, {"snapedges", kSnapEdgesCheck}, {"propsize", kProportionalCheck}};

std::vector<ControlTemplate> GeneralTemplates() {
    // The bounds are x, y, width and height. Each switch's text is a separate label 6 to the right
    // of its 32-wide button (24 + 32 + 6 = 62) and 8 lower, which centres 16 in 32. Labels have id
    // 0, which matches no switch in OnCommand.
    return {
        {kControlLabel, "Default canvas size and FPS", 0, {24, 76, 384, 16}},
        {kControlDropList, "", kCanvasSizeList, {24, 98, 180, 30}},
        {kControlDropList, "", kFrameRateList, {228, 98, 90, 30}},
        {kControlCheckButton, "", kAutosaveCheck, {24, 162, 32, 32}},
        {kControlCheckButton, "", kSnapEdgesCheck, {24, 200, 32, 32}},
        {kControlCheckButton, "", kProportionalCheck, {24, 238, 32, 32}},
        {kControlLabel, "Autosave project file when scene changes", 0, {62, 170, 440, 16}},
        {kControlLabel, "Snap to scene edges", 0, {62, 208, 440, 16}},
        {kControlLabel, "Proportionally resize layers", 0, {62, 246, 440, 16}},
    };
}

}  // namespace

CPanelGeneral::CPanelGeneral() : CPanel("General", kGeneralPageId) {
    SetTemplates(GeneralTemplates());
    CreateControls();
}

bool CPanelGeneral::ShowControls() {
    LoadValues();
    return CControlParent::ShowControls();
}

void CPanelGeneral::LoadValues() {
    if (CControl* sizes = FindControl(kCanvasSizeList)) sizes->SetItems(kCanvasSizes);
    if (CControl* rates = FindControl(kFrameRateList)) rates->SetItems(kFrameRates);
    // The keys go out with empty values and the answer comes back in the same list. Without a view
    // the list is read back as built, so both texts become empty and the three switches checked.
    OptionList options = {{"canvas_res", ""}, {"canvas_fps", ""}};
    for (const Switch& each : kSwitches) options.push_back({each.key, ""});
    if (g_view) g_view->DoCommand(kestrava::CMD_GET_OPTIONS, &options);
    for (const OptionEntry& option : options) {
        if (option.key == "canvas_res") SetControlText(kCanvasSizeList, option.value);
        if (option.key == "canvas_fps") SetControlText(kFrameRateList, option.value);
        for (const Switch& each : kSwitches) {
            CControl* check = FindControl(each.checkId);
            // An empty value counts as set, as the core stores it.
            if (check && option.key == each.key) check->SetChecked(option.value.empty() || option.value[0] != '0');
        }
    }
}

void CPanelGeneral::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    if (window != window_) return;
    for (const Switch& each : kSwitches) {
        CControl* check = FindControl(each.checkId);
        if (check && id == each.checkId) check->SetChecked(!check->IsChecked());
    }
}

void CPanelGeneral::Save() {
    OptionList options;
    std::string text;
    // An empty or unreadable list text leaves its key out of the request, so no empty size or rate
    // is sent. With 1280x720, 30 and only autosave checked, the request carries those two texts,
    // then "1", "0" and "0".
    if (GetControlText(kCanvasSizeList, text) && !text.empty()) options.push_back({"canvas_res", text});
    if (GetControlText(kFrameRateList, text) && !text.empty()) options.push_back({"canvas_fps", text});
    for (const Switch& each : kSwitches) {
        if (const CControl* check = FindControl(each.checkId))
            options.push_back({each.key, check->IsChecked() ? "1" : "0"});
    }
    if (g_view) g_view->DoCommand(kestrava::CMD_SET_OPTIONS, &options);
}

}  // namespace ui
