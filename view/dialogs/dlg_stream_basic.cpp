/*
 * Edits one channel's name, URL, key and preset choice. The two radio buttons decide the mode:
 * SetPresetMode sets them, and UpdatePresetSelection then copies the list's SID into presetSid_,
 * which the opener reads after OK. Summaries and list items come from the shared preset store,
 * read under its lock, and changes made in the preset editor are carried back into the list
 * afterwards. Closing with OK passes through the checks in EndDialog first.
 */
#include "view/dialogs/dlg_stream_basic.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "base/auto_lock.h"
#include "broadcast/encoder_schemas.h"
#include "broadcast/gpu_detection.h"
#include "broadcast/ingest_url.h"
#include "broadcast/preset_store.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "view/button.h"
#include "view/dialogs/dlg_stream_preset.h"
#include "view/draw.h"
#include "view/drop_down.h"
#include "view/edit.h"
#include "view/percent_scale.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kSelectionChanged = 1;
constexpr int kEnterInEdit = 36959;
constexpr int kEscInEdit = 36960;

std::vector<ControlTemplate> BasicTemplates() {
    return {
        {kControlLabel, "Stream name", 0, {100, 170, 440, 16}},
        {kControlEdit, "", kBasicName, {100, 192, 440, 30}},
        {kControlLabel, "Stream URL", 0, {100, 234, 440, 16}},
        {kControlDropBox, "", kBasicUrl, {100, 256, 440, 30}},
        {kControlLabel, "Stream Key", 0, {100, 298, 440, 16}},
        {kControlEdit, "", kBasicKey, {100, 320, 440, 30}},
        {kControlButton, "Recommended preset", kBasicRecommended, {100, 384, 200, 16}},
        {kControlLabel, "", kBasicRecommendedSummary, {100, 416, 440, 16}},
        {kControlButton, "Select preset", kBasicSelect, {100, 448, 200, 20}},
        {kControlButton, "Edit...", kBasicEditPreset, {390, 462, 50, 16}},
        {kControlButton, "Create new...", kBasicCreatePreset, {440, 462, 100, 16}},
        {kControlDropList, "", kBasicPresetList, {100, 482, 440, 30}},
        {kControlLabel, "", kBasicSelectedSummary, {100, 528, 440, 16}},
        {kControlButton, "Save and close", 1, {368, 620, 120, 32}},
        {kControlButton, "Cancel", 2, {496, 620, 120, 32}},
    };
}

// A leading '-' marks a built-in SID: "-2" is built in, "a2" is not. An empty SID counts as built
// in too, so EditPreset turns it away.
bool IsBuiltIn(const std::string& sid) { return sid.empty() || sid[0] == '-'; }

// The preset's own value of a video key, else the schema's.
const EncoderOption* FindVideoValue(const StreamPreset& preset, std::string_view key) {
    // Null only when neither the preset nor the schema has the key, which is how PresetSummary
    // finds out which rate value applies.
    if (const EncoderOption* option = preset.GetVideoModeOption(key)) return option;
    return preset.FindVideoSchemaOption(key);
}

// An option without a current value reads as 0.
int IntegerOf(const EncoderOption& option) {
    const OptionValue* value = option.Current();
    return value ? value->ToInt() : 0;
}

// The selected state is what UpdatePresetSelection reads to learn the mode, while the icon is what
// the user sees, so both change together. A null control or one that is not a button is ignored.
void SetRadio(CControl* control, bool on) {
    auto* radio = dynamic_cast<CButton*>(control);
    if (!radio) return;
    radio->SetSelected(on);
    radio->SetIconName(on ? "IDI_RADIO_ON" : "IDI_RADIO_OFF");
    radio->Redraw();
}

// Selected is set along with enabled because the link buttons have a text colour of their own for
// the selected state. The window is touched only once it exists; the control's own flags are set
// either way.
void SetUsable(CControl* control, bool usable) {
    if (!control) return;
    control->SetSelected(usable);
    control->SetEnabled(usable);
    if (control->Handle() != pui::kNoWindow) pui::EnableWindow(control->Handle(), usable);
    control->Redraw();
}

}  // namespace

// Returns copies, so callers can go through the result after the lock is gone.
std::vector<StreamPreset> GetUsablePresets() {
    // Detection runs before the lock is taken, so the store is not held while the hardware is
    // tried, and before the schemas' available flags are read below.
    DetectGpuEncoders();
    std::vector<StreamPreset> usable;
    CAutoLock lock(StreamPresetLock());
    const auto& schemas = VideoEncoderSchemas();
    for (const StreamPreset& preset : GetStreamPresets()) {
        // A preset whose encoder matches no schema is left out, just like one whose schema is
        // marked unavailable.
        const bool available = std::any_of(schemas.begin(), schemas.end(), [&](const EncoderInfo& schema) {
            return schema.available && schema.codecName == preset.video.encoder;
        });
        if (available) usable.push_back(preset);
    }
    return usable;
}

std::string PresetSummary(const StreamPreset& preset) {
    DetectGpuEncoders();
    // Stays in the text when no schema has the preset's codec name, for example after loading a
    // preset made with another set of encoders.
    std::string encoder = "[unknown]";
    for (const EncoderInfo& schema : VideoEncoderSchemas())
        if (schema.codecName == preset.video.encoder) {
            encoder = schema.displayName;
            break;
        }
    char text[256];
    std::snprintf(text, sizeof text, "%dx%d@%.2f fps, %s, CBR", preset.width, preset.height,
                  static_cast<double>(preset.frameRate), encoder.c_str());
    std::string summary = text;
    // A bitrate wins over a quality value. Because FindVideoValue falls back to the schema, a
    // preset that does not hold "b" itself still shows the schema's bitrate if there is one.
    if (const EncoderOption* bitrate = FindVideoValue(preset, "b"))
        return summary + ", " + std::to_string(IntegerOf(*bitrate)) + " kbit/sec";
    // The first key found is used, so with both "crf" and "qp" present the summary shows "crf".
    // With none of them the text ends after the rate control.
    for (const char* key : {"crf", "q", "qp", "qp_i"})
        if (const EncoderOption* quality = FindVideoValue(preset, key))
            return summary + ", Quality factor " + std::to_string(IntegerOf(*quality));
    return summary;
}

CDlgStreamBasic::CDlgStreamBasic() {
    SetName("Channel Settings");
    SetRequestedSize(640, 676);
    SetTemplates(BasicTemplates());
    CreateControls();
}

// Runs from the constructor, before any window is shown. The base call makes the controls from the
// templates, so the lookups below must follow it.
void CDlgStreamBasic::CreateControls() {
    CControlParent::CreateControls();
    if (auto* name = dynamic_cast<CEdit*>(FindControl(kBasicName))) name->SetPlaceholder("Any name you like");
    if (auto* key = dynamic_cast<CEdit*>(FindControl(kBasicKey))) {
        key->SetPlaceholder("Stream key is part of your user profile");
        key->SetMasked(true);
    }
    for (int id : {kBasicRecommended, kBasicSelect}) {
        auto* radio = dynamic_cast<CButton*>(FindControl(id));
        if (!radio) continue;
        // Matches the starting mode, the recommended preset. Only the icon is set here; SetRadio
        // sets the selected state later.
        radio->SetIconName(id == kBasicRecommended ? "IDI_RADIO_ON" : "IDI_RADIO_OFF");
        radio->SetIconPlacement(kIconLeft);
        radio->SetTextColorId(47);
        radio->SetBackgroundColor(backgroundColorId_);
    }
    for (int id : {kBasicRecommendedSummary, kBasicSelectedSummary})
        if (CControl* label = FindControl(id)) label->SetTextColorId(56);
    for (int id : {kBasicEditPreset, kBasicCreatePreset}) {
        CControl* link = FindControl(id);
        if (!link) continue;
        link->SetFontId(69);
        link->SetTextColorId(56);
        link->SetSelectedTextColorId(43);
        link->SetBackgroundColor(backgroundColorId_);
    }
}

// Starts in recommended mode and changes to the list only if the opener gave a SID. The list must
// be filled before that SID can be picked in it.
bool CDlgStreamBasic::ShowControls() {
    CDialog::ShowControls();
    SetUsable(FindControl(kBasicPresetList), false);
    SetUsable(FindControl(kBasicCreatePreset), false);
    SetUsable(FindControl(kBasicEditPreset), false);
    FillPresetList();
    {
        // The summary is made from a reference into the store, so the lock has to last until
        // ShowPresetSummary returns. The recommended preset is the store's first one.
        CAutoLock lock(StreamPresetLock());
        const auto& presets = GetStreamPresets();
        if (!presets.empty()) ShowPresetSummary(kBasicRecommendedSummary, presets.front());
    }
    UpdatePresetSelection();
    if (!presetSid_.empty()) {
        // A SID no usable preset has (deleted, or its encoder is missing here) is kept, with
        // nothing picked in the list.
        const std::string sid = presetSid_;
        // Setting the text and reading it back tells whether the list has the SID. If another item
        // shows, the pick is cleared before SetPresetMode, since UpdatePresetSelection would
        // otherwise put that item's SID into presetSid_ and lose the kept one.
        SetControlText(kBasicPresetList, sid);
        std::string shown;
        GetControlText(kBasicPresetList, shown);
        if (shown != sid)
            if (CControl* list = FindControl(kBasicPresetList))
                pui::SendMessage(list->Handle(), pui::CB_SETCURSEL, static_cast<pui::WParam>(-1), 0);
        SetPresetMode(true);
    }
    return true;
}

void CDlgStreamBasic::FillPresetList() {
    std::vector<std::pair<std::string, std::string>> items;
    // Presets without a name are skipped. Each item pairs the name shown with the SID, and the SID
    // is what the list's text is read and set by.
    for (const StreamPreset& preset : GetUsablePresets())
        if (!preset.name.empty()) items.emplace_back(preset.name, preset.sid);
    SetControlItems(kBasicPresetList, items);
}

// The radios are set first because UpdatePresetSelection, called last, reads them to choose
// between hiding the summary and taking the list's pick.
void CDlgStreamBasic::SetPresetMode(bool select) {
    SetRadio(FindControl(kBasicSelect), select);
    SetRadio(FindControl(kBasicRecommended), !select);
    // An empty SID means the recommended preset. It stays empty, because UpdatePresetSelection
    // returns before reading the list in this mode.
    if (!select) presetSid_.clear();
    SetUsable(FindControl(kBasicPresetList), select);
    SetUsable(FindControl(kBasicCreatePreset), select);
    SetUsable(FindControl(kBasicEditPreset), select);
    UpdatePresetSelection();
}

// Brings presetSid_, the Edit link and the lower summary in line with the list. With nothing
// picked, or a SID that no usable preset has, presetSid_ keeps its value.
void CDlgStreamBasic::UpdatePresetSelection() {
    CControl* summary = FindControl(kBasicSelectedSummary);
    const CControl* select = FindControl(kBasicSelect);
    if (!summary) return;
    if (!select || !select->IsSelected()) {
        summary->Show(false);
        return;
    }
    std::string sid;
    if (GetControlText(kBasicPresetList, sid) && !sid.empty()) {
        for (const StreamPreset& preset : GetUsablePresets())
            if (preset.sid == sid) {
                presetSid_ = preset.sid;
                // Built-in presets cannot be edited, so their Edit link is hidden; EditPreset
                // checks the same rule again.
                if (CControl* edit = FindControl(kBasicEditPreset)) edit->Show(!IsBuiltIn(preset.sid));
                ShowPresetSummary(kBasicSelectedSummary, preset);
                break;
            }
    }
    summary->Show(true);
}

void CDlgStreamBasic::ShowPresetSummary(int labelId, const StreamPreset& preset) {
    SetControlText(labelId, PresetSummary(preset));
}

void CDlgStreamBasic::CreatePreset() {
    CDlgStreamPreset editor;
    if (editor.DoModal() != kDialogOk) return;
    // The list is rebuilt from the store before the new SID is set, because the old items do not
    // contain it. UpdatePresetSelection then takes the pick over into presetSid_.
    FillPresetList();
    SetControlText(kBasicPresetList, editor.Sid());
    UpdatePresetSelection();
}

void CDlgStreamBasic::EditPreset() {
    if (IsBuiltIn(presetSid_)) {
        pui::MessageBox(window_, "You cannot edit built-in preset.", "Kestrava", pui::MB_ICONINFORMATION);
        return;
    }
    auto* list = dynamic_cast<CDropDown*>(FindControl(kBasicPresetList));
    std::string selected;
    // presetSid_ may hold a SID the list does not show; the list's text is then empty and there is
    // nothing to edit. The text is read before the editor runs, so a deleted preset's item can
    // still be found afterwards.
    if (!list || !GetControlText(kBasicPresetList, selected) || selected.empty()) return;
    CDlgStreamPreset editor(presetSid_);
    const int result = editor.DoModal();
    if (result == kDialogOk) {
        RefreshPresetName();
    } else if (result == kPresetDeleted) {
        // The editor has already taken the preset out of the store, so only the list item is
        // removed here. With A, B and C listed and B deleted, A becomes the pick; with nothing
        // left the dialog returns to the recommended preset.
        auto items = list->Items();
        items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& item) { return item.second == selected; }),
                    items.end());
        list->SetItemPairs(items);
        if (!items.empty()) {
            list->SetText(items.front().second);
            UpdatePresetSelection();
        } else {
            presetSid_.clear();
            SetPresetMode(false);
        }
    }
}

// Finds the edited preset by its SID, which stays the same when the name changes, and rebuilds the
// list only if the name differs.
void CDlgStreamBasic::RefreshPresetName() {
    auto* list = dynamic_cast<CDropDown*>(FindControl(kBasicPresetList));
    if (!list) return;
    for (const StreamPreset& preset : GetUsablePresets()) {
        if (preset.sid != presetSid_) continue;
        // A copy of the items, so handing new pairs to the list inside the loop does not disturb
        // the iteration. The SID is set again afterwards to keep the edited preset picked.
        auto items = list->Items();
        for (auto& item : items)
            if (item.second == preset.sid && item.first != preset.name) {
                item.first = preset.name;
                list->SetItemPairs(items);
                list->SetText(preset.sid);
            }
        return;
    }
}

// Warns, then moves the focus to the field at fault. The result is false so that a check can
// return it directly; EndDialog has no result and discards it.
bool CDlgStreamBasic::Refuse(int id, const std::string& text) {
    pui::MessageBox(window_, text, "Kestrava", pui::MB_ICONWARNING);
    if (CControl* control = FindControl(id); control && control->Handle() != pui::kNoWindow)
        pui::SetFocus(control->Handle());
    return false;
}

// Checks run in field order and stop at the first problem, so the user gets one warning at a time.
// Each refusal returns before the base call, which keeps the dialog open.
void CDlgStreamBasic::EndDialog(int code) {
    if (code == kDialogOk) {
        std::string name, url, key;
        GetControlText(kBasicName, name);
        GetControlText(kBasicUrl, url);
        GetControlText(kBasicKey, key);
        if (name.empty()) return void(Refuse(kBasicName, "Stream name cannot be empty"));
        if (url.empty()) return void(Refuse(kBasicUrl, "Stream url cannot be empty"));
        // An empty string means the URL is usable; otherwise the text is worded to follow "This
        // one has" in the warning.
        if (const std::string problem = bcast::IngestUrlProblem(url); !problem.empty()) {
            const std::string text = "Stream url must be the address of an ingest server: rtmp://, rtmps://, ws:// or "
                                     "wss:// followed by the server's name.\n\nThis one has " + problem + ".";
            return void(Refuse(kBasicUrl, text));
        }
        if (!custom_ && key.empty()) return void(Refuse(kBasicKey, "Please specify a valid stream key"));
    }
    CDialog::EndDialog(code);
}

void CDlgStreamBasic::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    // The dialog's own controls are handled by id first. For the preset list, notifications other
    // than a changed selection end here and do not reach the base class.
    switch (id) {
    case kBasicPresetList:
        if (notifyCode == kSelectionChanged) UpdatePresetSelection();
        return;
    case kBasicCreatePreset: CreatePreset(); return;
    case kBasicEditPreset: EditPreset(); return;
    case kBasicRecommended: SetPresetMode(false); return;
    case kBasicSelect: SetPresetMode(true); return;
    default: break;
    }
    // Enter in an edit field goes through the same checks as "Save and close", and Esc acts as
    // Cancel.
    if (notifyCode == kEnterInEdit)
        EndDialog(kDialogOk);
    else if (notifyCode == kEscInEdit)
        Cancel();
    else
        CDialog::OnCommand(window, id, control, notifyCode);
}

void CDlgStreamBasic::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    painter.fillRect(QRect(0, 0, paint.Width(), paint.Height()), ToQColor(theme_->GetColor(backgroundColorId_)));
    DrawFrame(painter, paint.Width(), paint.Height());
    // The service's icon and name, centred together under the title.
    const QFont* font = theme_->GetFont(73).Font();
    // The font is set before measuring, so the metrics belong to the font in use. Without a theme
    // font the painter's default is measured instead.
    if (font) painter.setFont(*font);
    const QFontMetrics metrics(painter.font());
    const QString name = QString::fromStdString(serviceName_);
    const int textWidth = metrics.horizontalAdvance(name);
    const int textHeight = metrics.height();
    const int icon = ScaledByDpi(32);
    const int gap = theme_->GetSize(103).cx;
    const int y = theme_->GetSize(114).cy;
    // Icon, gap and text are centred as one block. With a width of 640, an icon of 32, a gap of 8
    // and text 100 wide, x0 is (640 - 140) / 2 = 250; the text starts at 290 and ends at 390,
    // leaving 250 on both sides.
    const int x0 = (paint.Width() - (gap + textWidth + icon)) / 2;
    const int m = std::max(icon, textHeight);
    const WindowRect iconRect{x0, y - (m - icon) / 2, x0 + icon, y - (m - icon) / 2 + icon};
    DrawImage(painter, theme_->GetImage(iconName_), &iconRect);
    // The shorter text is centred against the icon: a height of 20 beside an icon of 32 starts (32
    // - 20) / 2 = 6 lower.
    DrawControlText(painter, font, ToQColor(theme_->GetColor(47)),
                    QRect(x0 + icon + gap, y + (m - textHeight) / 2, textWidth + 1, textHeight), serviceName_, 2, true);
}

}  // namespace ui
