#pragma once
// "Tip notifications": edits a copy of the project's tip-notification providers (the working
// map), one provider per run, the lowest-numbered (a provider "MFC" with one rule is made when
// there is none). The provider's site login and enabled switch sit at the top; below, the rules:
// "Any amount" and up to nine thresholds added with "+" (each double the last, 50 after 0) and
// removed with their "-". The selected rule's picture (IMG01 to IMG07 or an image file), switches,
// message and seconds fill the rest. The working map holds every edit once DoModal returns,
// whichever way the dialog ended; the opener decides whether it goes back to the core. Amount
// and seconds texts that hold no number keep the rule's old values. UI thread only.
//
//   ui::CDlgNotifies dialog;
//   dialog.Providers() = current;
//   if (dialog.DoModal() == ui::kDialogOk) Send(dialog.Providers());
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/notify_provider.h"
#include "view/dialog.h"

namespace ui {

// Control ids.
inline constexpr int kNotifyProviderTile = 3;
inline constexpr int kNotifyEnabledCheck = 4;
inline constexpr int kNotifyAddRule = 5;
inline constexpr int kNotifyUserEdit = 6;
inline constexpr int kNotifyChooseImage = 7;
inline constexpr int kNotifyPicturePath = 8;
inline constexpr int kNotifyShowAmountCheck = 9;
inline constexpr int kNotifyShowTextCheck = 10;
inline constexpr int kNotifyMessageEdit = 11;
inline constexpr int kNotifySecondsEdit = 12;
inline constexpr int kNotifyAnyAmount = 8192;       // rule 0; the amount edit of rule i is 8192 + i
inline constexpr int kNotifyRemoveRule = 0x3000;    // + i: the "-" of rule i
inline constexpr int kNotifyFirstPicture = 16384;   // "IMG01" to "IMG07" upward
inline constexpr int kNotifyMaxRules = 10;

class CDlgNotifies : public CDialog {
public:
    CDlgNotifies();

    // Makes provider 0 when the map is empty (else gives the lowest provider a rule when it has
    // none), shows the controls and loads that provider.
    bool ShowControls() override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // Edits fill with colour 22, an amount edit with its own (24 while its rule is selected);
    // text colour 47.
    LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                           int type) override;
    // Saves the provider, every shown amount and the current rule into the working map.
    void OnClosed() override;

    // Login, switch, a row per threshold rule, then rule 0 shown. Nothing for an unknown number.
    void LoadProvider(int32_t number);
    // The rule's settings into the rule controls; rule operations on an index that does not
    // exist do nothing.
    void ShowRule(int index);
    // The rule controls into the rule.
    void SaveRule(int index);
    // Marks the rule's row, saves the rule shown until now and shows this one.
    void SelectRule(int index);
    // A copy of the last rule at double its amount (50 after 0, at most 4294967295), its row
    // focused with the amount selected; nothing at 10 rules.
    void AddRule();
    // Erases rule `index` (1 upward) and its row; the rows below move up one place and one id.
    void RemoveRule(int index);
    // The picture path becomes the picture button's name.
    void PickPicture(int buttonId);
    // The image chooser; a chosen file becomes the picture path.
    void ChooseImage();
    void SaveProvider(int32_t number);

    NotifyProviderMap& Providers() { return providers_; }
    int32_t CurrentProvider() const { return currentProvider_; }
    int CurrentRule() const { return currentRule_; }

private:
    NotifyProvider* Current();
    void StyleControls();
    void CreateRuleRow(int index);
    // The amount of rule `index` from its edit; a text without a number keeps the old amount.
    void ReadAmount(int index);
    void Toggle(int checkId);
    // Posted to the dialog itself with a control that cannot go while its own handler runs; the
    // window layer deletes the control once the message was handled.
    void DeleteLater(std::unique_ptr<CControl> control);

    NotifyProviderMap providers_;
    int32_t currentProvider_ = 0;
    int currentRule_ = -1;
};

// The canvas panel's "Properties": the project's providers (CMD_GET_CHAT_SETTINGS) into the
// dialog; after "Save and Close" the working map goes back with CMD_SET_CHAT_SETTINGS.
void EditTipNotifications();

// A picture for tip notifications, chosen over the main window; nothing when cancelled.
std::optional<std::string> ChooseTipImage();

}  // namespace ui
