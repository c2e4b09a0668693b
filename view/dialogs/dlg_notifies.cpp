/*
 * Edits tip-notification providers and their amount rules through one shared set of rule controls.
 * currentRule_ names the rule those controls show, so a selection saves them into that rule before
 * it shows another. Every threshold rule also has a row of its own, whose two ids are a base plus
 * the rule's index, and adding or removing a rule keeps ids and indexes in step. Focus drives the
 * amounts: an edit that gains it selects its rule, one that loses it writes its number back.
 * Closing collects what is still only in the controls, and the opener passes the map on.
 */
#include "view/dialogs/dlg_notifies.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/protocol/codes.h"
#include "platform/ui/choosers.h"
#include "platform/ui/control_messages.h"
#include "view/button.h"
#include "view/edit.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kHorizontalRule = 4096;
constexpr int kVerticalRule = 4100;
constexpr int kSaveAndClose = 1;
constexpr int kPictureCount = 7;
// The id ranges for amount edits, remove buttons and pictures are wider than what is ever created.
// The handlers check the index against the rules, so an id without a rule does nothing.
constexpr int kLastAmountEdit = kNotifyAnyAmount + 19;
constexpr int kLastRemoveButton = kNotifyRemoveRule + 19;
constexpr int kLastPictureId = kNotifyFirstPicture + 999;

constexpr int kTileColorId = 67;
constexpr int kTileFontId = 74;
constexpr int kEditColorId = 22;
constexpr int kRowColorId = 24;
constexpr int kSelectedRowColorId = 24;
constexpr int kRuleLineColorId = 25;
constexpr int kEditTextColorId = 47;
constexpr int kRuleFontId = 68;
constexpr int kRowFontId = 72;  // the template controls' font
constexpr int kClicked = 0;  // the notify code of a button click

constexpr uint32_t kUint32Max = std::numeric_limits<uint32_t>::max();
// Posted to the dialog's own window only; it handles nothing, the payload is the point.
constexpr uint32_t kMsgDeleteControl = pui::WM_APP + 0x7F0;

// An unsigned decimal number at the start of the text (after blanks), saturating at the uint32
// maximum; nothing when the text does not start with a digit.
std::optional<uint32_t> ReadUnsigned(const std::string& text) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] < '0' || text[at] > '9') return std::nullopt;
    // Clamped after each digit, the value never exceeds 4294967295, so the next step is at most
    // 4294967295 * 10 + 9 and cannot wrap 64 bits however long the text is. "12abc" gives 12, "-5"
    // gives nothing.
    uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[at] - '0'), kUint32Max);
    return static_cast<uint32_t>(value);
}

// Saturates instead of wrapping: 4294967 seconds still become 4294967000 ms, 4294968 and more
// become 4294967295.
uint32_t SecondsToMs(uint32_t seconds) { return seconds > kUint32Max / 1000 ? kUint32Max : seconds * 1000; }

// From 0 the thresholds run 50, 100, 200 and so on. 2147483647 is the largest amount that still
// doubles, to 4294967294; anything above it gives 4294967295.
uint32_t NextThreshold(uint32_t amount) {
    if (amount == 0) return 50;
    return amount > kUint32Max / 2 ? kUint32Max : amount * 2;
}

// The name is the button's text and also the value kept in a rule's image, which is how ShowRule
// finds the button to check. The fixed "0" suits one-digit numbers only, so k must stay below 9.
std::string PictureName(int k) { return "IMG0" + std::to_string(k + 1); }

// Only the fixed controls are listed. The threshold rows depend on the provider's rules and are
// made by CreateRuleRow.
std::vector<ControlTemplate> NotifyTemplates() {
    std::vector<ControlTemplate> templates = {
        {kControlButton, "", kNotifyProviderTile, {362, 92, 75, 75}},
        {kControlLabel, "User login", 0, {32, 186, 100, 20}},
        {kControlEdit, "", kNotifyUserEdit, {136, 180, 178, 32}},
        {kControlButton, "", kNotifyEnabledCheck, {336, 180, 32, 32}},
        {kControlLabel, "Enable this notification provider", 0, {370, 186, 370, 20}},
        {kControlButton, "", kHorizontalRule, {24, 226, 752, 1}},
        {kControlButton, "", kVerticalRule, {192, 238, 1, 400}},
        {kControlButton, "Any amount", kNotifyAnyAmount, {24, 244, 118, 32}},
        {kControlButton, "+", kNotifyAddRule, {148, 244, 32, 32}},
    };
    // Seven 76-wide tiles, 82 apart: the first starts at x 200, the last at 200 + 82 * 6 = 692 and
    // ends at 768.
    for (int k = 0; k < kPictureCount; ++k)
        templates.push_back(
            {kControlButton, PictureName(k), static_cast<int16_t>(kNotifyFirstPicture + k),
             {200 + 82 * k, 244, 76, 76}});
    const std::vector<ControlTemplate> rest = {
        {kControlButton, "", kNotifyChooseImage, {744, 330, 32, 32}},
        {kControlEdit, "", kNotifyPicturePath, {200, 330, 540, 32}},
        {kControlButton, "", kNotifyShowAmountCheck, {200, 382, 32, 32}},
        {kControlLabel, "Show tip amount", 0, {232, 388, 508, 20}},
        {kControlButton, "", kNotifyShowTextCheck, {200, 418, 32, 32}},
        {kControlLabel, "Show tipper name / custom message", 0, {232, 424, 508, 20}},
        {kControlLabel, "Custom message", 0, {200, 458, 540, 20}},
        {kControlEdit, "", kNotifyMessageEdit, {200, 486, 540, 32}},
        {kControlLabel, "You can use $AMOUNT and $NICK keywords in your custom message", 0, {200, 526, 540, 20}},
        {kControlEdit, "", kNotifySecondsEdit, {200, 562, 40, 32}},
        {kControlLabel, "seconds to display notification", 0, {248, 568, 492, 20}},
        {kControlButton, "Save and Close", kSaveAndClose, {528, 644, 120, 32}},
        {kControlButton, "Cancel", 2, {656, 644, 120, 32}},
    };
    templates.insert(templates.end(), rest.begin(), rest.end());
    return templates;
}

// The one rule matters: rule 0 is what the dialog shows first, and AddRule copies the last rule,
// so it refuses an empty list.
NotifyProvider DefaultProvider() {
    NotifyProvider provider;
    provider.rules.push_back(NotifyRule{});
    provider.identifier = "MFC";
    return provider;
}

// From position and size to edges: x 24, y 288, width 118, height 24 become 24, 288, 142, 312.
WindowRect RectOf(const Bounds& bounds) {
    return {bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
}

// The lower bound is exclusive because rule 0 is the "Any amount" button and has no amount to
// type.
bool IsAmountEdit(int id) { return id > kNotifyAnyAmount && id <= kLastAmountEdit; }

}  // namespace

CDlgNotifies::CDlgNotifies() {
    SetName("Tip notifications");
    SetRequestedSize(800, 700);
    SetTemplates(NotifyTemplates());
    CreateControls();
    // The key filter is chosen when the window is made.
    if (auto* seconds = dynamic_cast<CEdit*>(FindControl(kNotifySecondsEdit))) seconds->SetDigitsOnly(true);
}

// Null when the map has no such provider, so callers must check. The pointer leads into the
// working map: writes through it are the edits themselves.
NotifyProvider* CDlgNotifies::Current() {
    const auto it = providers_.find(currentProvider_);
    return it == providers_.end() ? nullptr : &it->second;
}

bool CDlgNotifies::ShowControls() {
    // The provider is settled before the controls are styled and loaded, because StyleControls
    // puts its identifier on the tile and LoadProvider needs at least one rule to show.
    if (providers_.empty()) {
        providers_[0] = DefaultProvider();
        currentProvider_ = 0;
    } else {
        currentProvider_ = providers_.begin()->first;
        if (providers_.begin()->second.rules.empty()) providers_.begin()->second.rules.push_back(NotifyRule{});
    }
    const bool shown = CDialog::ShowControls();
    if (shown) StyleControls();
    LoadProvider(currentProvider_);
    return shown;
}

// Sets looks and starting states only. LoadProvider runs afterwards and replaces the check and
// picture states set here with the provider's own. A control that is not found is skipped.
void CDlgNotifies::StyleControls() {
    const auto style = [this](int id, const std::function<void(CControl&)>& settings) {
        if (CControl* control = FindControl(id)) {
            settings(*control);
            control->Redraw();
        }
    };
    const NotifyProvider* provider = Current();
    style(kNotifyProviderTile, [&](CControl& tile) {
        tile.SetBackgroundColor(kTileColorId);
        tile.SetAlignment(kAlignCentre);
        tile.SetFontId(kTileFontId);
        tile.SetText(provider ? provider->identifier : "");
    });
    for (const int id : {kNotifyUserEdit, kNotifyPicturePath, kNotifyMessageEdit, kNotifySecondsEdit}) {
        style(id, [id](CControl& edit) {
            edit.SetNotifyValue(static_cast<uint16_t>(id));
            edit.SetBackgroundColor(kEditColorId);
        });
    }
    if (auto* path = dynamic_cast<CEdit*>(FindControl(kNotifyPicturePath))) path->SetReadOnly(true);
    for (const int id : {kNotifyEnabledCheck, kNotifyShowAmountCheck, kNotifyShowTextCheck}) {
        if (auto* check = dynamic_cast<CButton*>(FindControl(id))) {
            check->SetIconName("IDI_CHECKOFF");
            check->UseCheckOnIcon();
            check->SetBackgroundColor(backgroundColorId_);
            check->SetChecked(true);
        }
    }
    for (const int id : {kHorizontalRule, kVerticalRule})
        style(id, [](CControl& line) { line.SetBackgroundColor(kRuleLineColorId); });
    // Colour 24 is also the selected row's colour, so "Any amount" looks selected from the start,
    // matching the rule 0 that LoadProvider shows.
    style(kNotifyAnyAmount, [](CControl& rule) {
        rule.SetBackgroundColor(kRowColorId);
        rule.SetAlignment(kAlignLeft);
        rule.SetFontId(kRuleFontId);
    });
    style(kNotifyAddRule, [](CControl& add) {
        add.SetBackgroundColor(kRowColorId);
        add.SetAlignment(kAlignCentre);
    });
    const uint32_t lineColor = theme_ ? theme_->GetColor(kRuleLineColorId) : 0;
    for (int k = 0; k < kPictureCount; ++k) {
        if (auto* picture = dynamic_cast<CButton*>(FindControl(kNotifyFirstPicture + k))) {
            picture->SetIconName("IDI_NOTI_0" + std::to_string(k + 1));
            picture->SetIconPlacement(kIconStretched);
            picture->SetAlignment(kAlignNone);
            picture->SetBackgroundColor(kRowColorId);
            picture->SetBorder({1, lineColor});
            picture->SetChecked(k == 0);
        }
    }
    if (auto* chooser = dynamic_cast<CButton*>(FindControl(kNotifyChooseImage))) {
        chooser->SetIconName("IDI_OPENFILEx24");
        chooser->SetBackgroundColor(backgroundColorId_);
    }
}

void CDlgNotifies::LoadProvider(int32_t number) {
    const auto it = providers_.find(number);
    if (it == providers_.end()) return;
    const NotifyProvider& provider = it->second;
    SetControlText(kNotifyUserEdit, provider.user);
    if (CControl* enabled = FindControl(kNotifyEnabledCheck)) enabled->SetChecked(provider.active);
    // Starts at 1 because rule 0 already has its button from the templates. The row has to exist
    // before its amount can be set.
    for (size_t i = 1; i < provider.rules.size(); ++i) {
        CreateRuleRow(static_cast<int>(i));
        // As text: an amount above the int range must not turn negative.
        SetControlText(kNotifyAnyAmount + static_cast<int>(i), std::to_string(provider.rules[i].amount));
    }
    // Shown directly, not through SelectRule, which would first save the controls into the rule
    // that currentRule_ names.
    ShowRule(0);
}

void CDlgNotifies::CreateRuleRow(int index) {
    const CControl* anyAmount = FindControl(kNotifyAnyAmount);
    if (!anyAmount) return;
    const float s = static_cast<float>(g_dpiScale) / 100.0f;
    const Bounds first = anyAmount->GetBoundsInParent();
    // Rows are 36 apart, starting 12 below "Any amount". At 100 percent, with that button at y 244
    // and 32 high, row 1 is at 288, row 2 at 324 and row 9 at 576.
    const int top = first.y + first.height + static_cast<int>(12 * s) + static_cast<int>((36 * index - 36) * s);
    const int side = static_cast<int>(24 * s);

    const int editId = kNotifyAnyAmount + index;
    if (CControl* edit = CreateControl(kControlEdit, editId, "", {}, true, kRowFontId, nullptr, nullptr)) {
        // OnCtlColorEdit recognises an amount edit by this value and then paints it in its own
        // colour, so it must follow the id whenever the row moves.
        edit->SetNotifyValue(static_cast<uint16_t>(editId));
        edit->Create(GetParentWindow(), {first.x, top, first.width, side});
        edit->SetBackgroundColor(kEditColorId);
    }
    const int removeId = kNotifyRemoveRule + index;
    if (CControl* remove = CreateControl(kControlButton, removeId, "-", {}, true, kRowFontId, nullptr, nullptr)) {
        remove->SetAlignment(kAlignCentre);
        remove->SetBackgroundColor(kRowColorId);
        // 148 is the x of the "+" button in the templates, so the "-" buttons line up below it.
        remove->Create(GetParentWindow(), {static_cast<int>(148 * s), top, side, side});
    }
}

// Overwrites the rule controls without saving them; a caller that wants to keep their content runs
// SaveRule first, as SelectRule does.
void CDlgNotifies::ShowRule(int index) {
    NotifyProvider* provider = Current();
    if (!provider || index < 0 || index >= static_cast<int>(provider->rules.size())) return;
    NotifyRule& rule = provider->rules[static_cast<size_t>(index)];
    // Written into the rule itself, so a rule without a picture has the first one from the moment
    // it is shown.
    if (rule.image.empty()) rule.image = "IMG01";
    SetControlText(kNotifyPicturePath, rule.image);
    // Picture ids are consecutive, so the first missing id ends the loop. An image file's path
    // equals no button's name and leaves every picture unchecked.
    for (int id = kNotifyFirstPicture; CControl* picture = FindControl(id); ++id)
        picture->SetChecked(picture->Text() == rule.image);
    if (CControl* check = FindControl(kNotifyShowAmountCheck)) check->SetChecked(rule.showAmount);
    if (CControl* check = FindControl(kNotifyShowTextCheck)) check->SetChecked(rule.showText);
    SetControlText(kNotifyMessageEdit, rule.text);
    // The rule keeps milliseconds, the edit whole seconds: 7000 shows as 7, and SaveRule turns 7
    // back into 7000.
    SetControlText(kNotifySecondsEdit, std::to_string(rule.duration / 1000));
    currentRule_ = index;
}

// An index of -1 does nothing, which RemoveRule relies on once the shown rule is gone. The amount
// is not saved here; it belongs to the row's edit and goes through ReadAmount.
void CDlgNotifies::SaveRule(int index) {
    NotifyProvider* provider = Current();
    if (!provider || index < 0 || index >= static_cast<int>(provider->rules.size())) return;
    NotifyRule& rule = provider->rules[static_cast<size_t>(index)];
    GetControlText(kNotifyPicturePath, rule.image);
    if (const CControl* check = FindControl(kNotifyShowAmountCheck)) rule.showAmount = check->IsChecked();
    if (const CControl* check = FindControl(kNotifyShowTextCheck)) rule.showText = check->IsChecked();
    GetControlText(kNotifyMessageEdit, rule.text);
    rule.durationType = 1;
    std::string seconds;
    GetControlText(kNotifySecondsEdit, seconds);
    if (const auto value = ReadUnsigned(seconds)) rule.duration = SecondsToMs(*value);
}

void CDlgNotifies::SelectRule(int index) {
    const NotifyProvider* provider = Current();
    if (!provider || index < 0 || index >= static_cast<int>(provider->rules.size())) return;
    if (CControl* anyAmount = FindControl(kNotifyAnyAmount))
        anyAmount->SetBackgroundColor(index == 0 ? kSelectedRowColorId : kEditColorId);
    // Rows have consecutive ids without gaps, so the first missing edit ends the loop.
    for (int id = kNotifyAnyAmount + 1; id <= kLastAmountEdit; ++id) {
        CControl* edit = FindControl(id);
        if (!edit) break;
        edit->SetBackgroundColor(id - kNotifyAnyAmount == index ? kSelectedRowColorId : kEditColorId);
    }
    // This order is essential: ShowRule replaces both the controls and currentRule_, so unsaved
    // settings of the previous rule would be lost if it ran first.
    SaveRule(currentRule_);
    ShowRule(index);
}

void CDlgNotifies::AddRule() {
    NotifyProvider* provider = Current();
    if (!provider || provider->rules.empty() || provider->rules.size() >= kNotifyMaxRules) return;
    // A copy, not a reference: push_back may move the vector's elements.
    NotifyRule rule = provider->rules.back();
    rule.amount = NextThreshold(rule.amount);
    // The rule must be in the list before its edit gets the focus, since SelectRule ignores an
    // index that has no rule yet.
    provider->rules.push_back(rule);
    const int index = static_cast<int>(provider->rules.size()) - 1;
    CreateRuleRow(index);
    CControl* edit = FindControl(kNotifyAnyAmount + index);
    if (!edit) return;
    edit->SetText(std::to_string(rule.amount));
    // The edit's focus notification selects the new rule.
    pui::SetFocus(edit->Handle());
    pui::SendMessage(edit->Handle(), pui::EM_SETSEL, 0, -1);
}

void CDlgNotifies::RemoveRule(int index) {
    NotifyProvider* provider = Current();
    if (!provider || index < 1 || index >= static_cast<int>(provider->rules.size())) return;
    // Whatever edit has the focus tells of its loss while every row still has its own id; the
    // row focused at the end then always tells of its gain and selects its rule.
    pui::SetFocus(pui::kNoWindow);
    // Must follow the focus change above: the edit losing focus stores its amount by index, and
    // after the erase that index could mean the next rule.
    provider->rules.erase(provider->rules.begin() + index);
    // The rule controls still show the current rule: they must never be saved into another.
    if (currentRule_ == index)
        currentRule_ = -1;
    else if (currentRule_ > index)
        --currentRule_;

    // SetControl with null hands the old control over and frees its id, so the row below can take
    // it.
    std::unique_ptr<CControl> edit = SetControl(kNotifyAnyAmount + index, nullptr);
    std::unique_ptr<CControl> button = SetControl(kNotifyRemoveRule + index, nullptr);
    Bounds editPlace = edit ? edit->GetBoundsInParent() : Bounds{};
    Bounds buttonPlace = button ? button->GetBoundsInParent() : Bounds{};
    edit.reset();
    // The click on this button is still being handled below us.
    if (button) {
        button->Show(false);
        DeleteLater(std::move(button));
    }
    // Each lower row takes the ids and the place of the row above it. Removing rule 1 of rules 0
    // to 3 turns edit 8194 into 8193 and 8195 into 8194, with their "-" buttons alike, so id minus
    // base is again the rule's index.
    for (int row = index + 1; FindControl(kNotifyAnyAmount + row) && FindControl(kNotifyRemoveRule + row); ++row) {
        std::unique_ptr<CControl> rowEdit = SetControl(kNotifyAnyAmount + row, nullptr);
        std::unique_ptr<CControl> rowButton = SetControl(kNotifyRemoveRule + row, nullptr);
        rowEdit->SetNotifyValue(static_cast<uint16_t>(kNotifyAnyAmount + row - 1));
        rowEdit->SetCommandId(kNotifyAnyAmount + row - 1);
        rowButton->SetCommandId(kNotifyRemoveRule + row - 1);
        // Read before the move, because this is the place the next row takes.
        const Bounds editFreed = rowEdit->GetBoundsInParent();
        const Bounds buttonFreed = rowButton->GetBoundsInParent();
        rowEdit->SetWindowRect(RectOf(editPlace));
        rowButton->SetWindowRect(RectOf(buttonPlace));
        editPlace = editFreed;
        buttonPlace = buttonFreed;
        SetControl(kNotifyAnyAmount + row - 1, std::move(rowEdit));
        SetControl(kNotifyRemoveRule + row - 1, std::move(rowButton));
    }

    // The rule that moved up into the freed index gets the focus. When the last row was removed,
    // that id is missing and the row above gets it; with no threshold left, rule 0 is selected
    // directly.
    for (int id = kNotifyAnyAmount + index; id > kNotifyAnyAmount; --id) {
        if (CControl* focus = FindControl(id)) {
            pui::SetFocus(focus->Handle());
            pui::SendMessage(focus->Handle(), pui::EM_SETSEL, 0, -1);
            return;
        }
    }
    SelectRule(0);
}

// Without a window the control is deleted here, when the parameter goes out of scope. Otherwise
// the posted message owns it.
void CDlgNotifies::DeleteLater(std::unique_ptr<CControl> control) {
    if (window_ == pui::kNoWindow) return;  // no handler of it can be running
    pui::PostMessageOwned(window_, kMsgDeleteControl, 0, std::move(control));
}

// Only the path edit changes. The rule receives the name when SaveRule next reads that edit.
void CDlgNotifies::PickPicture(int buttonId) {
    if (const CControl* picture = FindControl(buttonId)) SetControlText(kNotifyPicturePath, picture->Text());
}

void CDlgNotifies::ChooseImage() {
    if (const auto path = ChooseTipImage()) SetControlText(kNotifyPicturePath, *path);
}

std::optional<std::string> ChooseTipImage() {
    pui::FileChooserRequest request;
    request.owner = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    request.title = "Select an image file";
    request.filters = {{"Image files", "*.jpg;*.png;*.tiff;*.gif"}, {"All Files", "*.*"}};
    // The chooser returns a list, and an empty one means that nothing was chosen; only the first
    // path is used.
    const std::vector<std::string> paths = pui::GetChoosers().OpenFiles(request);
    if (paths.empty()) return std::nullopt;
    return paths.front();
}

// Runs when an amount edit loses the focus and again for every row at closing. Index 0 is refused
// because "Any amount" has no edit.
void CDlgNotifies::ReadAmount(int index) {
    NotifyProvider* provider = Current();
    if (!provider || index < 1 || index >= static_cast<int>(provider->rules.size())) return;
    std::string text;
    GetControlText(kNotifyAnyAmount + index, text);
    if (const auto amount = ReadUnsigned(text)) provider->rules[static_cast<size_t>(index)].amount = *amount;
}

// The new state lives in the control alone until SaveRule or SaveProvider reads it.
void CDlgNotifies::Toggle(int checkId) {
    if (CControl* check = FindControl(checkId)) check->SetChecked(!check->IsChecked());
}

void CDlgNotifies::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (window == window_) {
        const bool click = notifyCode == kClicked;
        if (click && (id == kNotifyEnabledCheck || id == kNotifyShowAmountCheck || id == kNotifyShowTextCheck)) {
            Toggle(id);
        } else if (click && id == kNotifyAddRule) {
            // Taking the focus first makes an amount edit store what was typed. After typing 300
            // in the last row, "+" then offers 600 and not the double of the old amount.
            if (const CControl* add = FindControl(kNotifyAddRule)) pui::SetFocus(add->Handle());
            AddRule();
        } else if (click && id == kNotifyChooseImage) {
            ChooseImage();
        } else if (click && id == kNotifyAnyAmount) {
            // Moves the focus off any amount edit. One that kept it would send no focus gain when
            // clicked again, and its rule could not be selected that way.
            if (const CControl* anyAmount = FindControl(kNotifyAnyAmount)) pui::SetFocus(anyAmount->Handle());
            SelectRule(0);
        } else if (IsAmountEdit(id) && notifyCode == static_cast<int>(kEditFocusGained)) {
            SelectRule(id - kNotifyAnyAmount);
        } else if (IsAmountEdit(id) && notifyCode == static_cast<int>(kEditFocusLost)) {
            ReadAmount(id - kNotifyAnyAmount);
        } else if (click && id > kNotifyRemoveRule && id <= kLastRemoveButton) {
            RemoveRule(id - kNotifyRemoveRule);
        } else if (click && id >= kNotifyFirstPicture && id <= kLastPictureId) {
            // Behaves like a radio group: the clicked picture is checked and all others are
            // cleared.
            for (int each = kNotifyFirstPicture; CControl* picture = FindControl(each); ++each)
                picture->SetChecked(each == id);
            PickPicture(id);
        }
    }
    // Runs for handled commands too. "Save and Close" (1) and "Cancel" (2) have no branch above
    // and are left to the base class.
    CDialog::OnCommand(window, id, control, notifyCode);
}

LResult CDlgNotifies::OnCtlColorEdit(WindowHandle, pui::ControlColors* colors, WindowHandle child, int) {
    const CControl* control = FindControlByWindow(child);
    if (!control || !theme_) return 0;
    // SelectRule marks a row by changing its edit's background colour id, and this is where that
    // id takes effect. Other edits use colour 22 whatever their own id says.
    const int fill = IsAmountEdit(control->NotifyValue()) ? control->BackgroundColorId() : kEditColorId;
    if (colors) {
        // Background and brush get the same fill, so the text does not stand on a patch of another
        // colour. The mask keeps the three colour bytes and drops the top one.
        colors->background = colors->brush = theme_->GetColor(fill) & 0xFFFFFF;
        colors->text = theme_->GetColor(kEditTextColorId) & 0xFFFFFF;
    }
    return reinterpret_cast<LResult>(theme_->GetBrush(fill));
}

// Stores the login and the enabled switch only; the rules are written by SaveRule and ReadAmount.
void CDlgNotifies::SaveProvider(int32_t number) {
    const auto it = providers_.find(number);
    if (it == providers_.end()) return;
    GetControlText(kNotifyUserEdit, it->second.user);
    if (const CControl* enabled = FindControl(kNotifyEnabledCheck)) it->second.active = enabled->IsChecked();
}

void CDlgNotifies::OnClosed() {
    SaveProvider(currentProvider_);
    // An amount typed just before the dialog ended never lost its focus: read every row.
    if (const NotifyProvider* provider = Current()) {
        for (int index = 1; index < static_cast<int>(provider->rules.size()); ++index) ReadAmount(index);
    }
    // The shown rule's controls were last saved when it stopped being current, if ever, so its
    // latest edits are still only on screen.
    SaveRule(currentRule_);
}

void EditTipNotifications() {
    if (!g_view) return;
    CDlgNotifies dialog;
    // The map has to be filled before DoModal, because ShowControls picks the provider from it and
    // makes a default one if it is empty. After any other result the edited copy goes away with
    // the dialog.
    g_view->DoCommand(kestrava::CMD_GET_CHAT_SETTINGS, &dialog.Providers());
    if (dialog.DoModal() == kDialogOk) g_view->DoCommand(kestrava::CMD_SET_CHAT_SETTINGS, &dialog.Providers());
}

}  // namespace ui
