#pragma once
// "Channel Settings": the name, ingest URL, stream key and preset of one broadcast channel. The
// opener fills the service (icon, name, custom flag), the URL box's region/URL pairs, the texts
// and the preset SID, runs it modally and on OK reads the texts and the SID back; the dialog
// sends no channel command itself. The preset is either the recommended one (empty SID) or one
// picked from the presets this computer can encode; presets are made and edited through the
// preset editor. The key is shown masked. UI thread only.
//
//   ui::CDlgStreamBasic dialog;
//   dialog.SetService(info->iconName, info->displayName, index == kCustomServiceIndex);
//   dialog.SetPresetSid(channel.preset);
//   if (dialog.DoModal() == ui::kDialogOk) channel.preset = dialog.PresetSid();
#include <string>
#include <vector>

#include "broadcast/stream_preset.h"
#include "view/dialog.h"

namespace ui {

// Control ids.
inline constexpr int kBasicName = 4;
inline constexpr int kBasicUrl = 5;
inline constexpr int kBasicKey = 6;
inline constexpr int kBasicPresetList = 21;
inline constexpr int kBasicCreatePreset = 22;
inline constexpr int kBasicEditPreset = 24;
inline constexpr int kBasicRecommendedSummary = 26;
inline constexpr int kBasicRecommended = 31;
inline constexpr int kBasicSelect = 32;
inline constexpr int kBasicSelectedSummary = 40;

// The presets whose video encoder this computer has, in the order of the preset list.
std::vector<StreamPreset> GetUsablePresets();
// "1280x720@30.00 fps, Software H.264, CBR, 3500 kbit/sec" (or ", Quality factor 23").
std::string PresetSummary(const StreamPreset& preset);

class CDlgStreamBasic : public CDialog {
public:
    CDlgStreamBasic();

    void CreateControls() override;
    bool ShowControls() override;
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // OK only with a name, an ingest URL (bcast::IngestUrlProblem) and (unless custom) a key;
    // else warns and stays open.
    void EndDialog(int code) override;

    void SetService(const std::string& iconName, const std::string& serviceName, bool custom) {
        iconName_ = iconName, serviceName_ = serviceName, custom_ = custom;
    }
    const std::string& PresetSid() const { return presetSid_; }
    void SetPresetSid(const std::string& sid) { presetSid_ = sid; }
    bool IsCustom() const { return custom_; }

    void FillPresetList();
    // false: the recommended preset; true: the one picked in the list.
    void SetPresetMode(bool select);
    void UpdatePresetSelection();
    void EditPreset();

private:
    void CreatePreset();
    void RefreshPresetName();
    void ShowPresetSummary(int labelId, const StreamPreset& preset);
    bool Refuse(int id, const std::string& text);

    std::string iconName_ = "IDI_SET_TWITCH";
    std::string serviceName_ = "Twitch";
    std::string presetSid_;
    bool custom_ = false;
};

}  // namespace ui
