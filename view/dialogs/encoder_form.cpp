/*
 * Fills the encoder form, moves a preset's values into it and back, and rebuilds the option rows
 * when the encoder or the mode changes. The chosen video encoder leads to its schema, the schema
 * to the list of modes, and the chosen mode to its option rows, each named by its option's key.
 * Loading follows that same order, as each step replaces what the next one builds on. Saving reads
 * the rows by those names into a copy of the preset and hands it over only when the bitrate has
 * been accepted.
 */
#include "view/dialogs/encoder_form.h"

#include <charconv>
#include <cstdio>

#include "base/parse_number.h"
#include "broadcast/gpu_detection.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "view/drop_down.h"
#include "view/edit.h"

namespace ui {

namespace {

namespace pui = platform::ui;

constexpr int kRowFont = 72;
constexpr int kRowHeight = 30;
constexpr int kRowStep = 58;
// Choices fill a column from x 100 to 280 and entries one from 324 to 444; each column steps down
// on its own.
constexpr int kChoiceX = 100;
constexpr int kChoiceWidth = 180;
constexpr int kEntryX = 324;
constexpr int kEntryWidth = 120;
constexpr int kNoteWidth = 440;
constexpr int kPlainTextColor = 47;
constexpr int kDeleteTextColor = 27;
// The fixed lists, which may stand without a choice. Drop lists among the option rows are not
// included, so ClearChoices leaves them alone.
constexpr int kFormLists[] = {kFormAudioEncoder, kFormVideoEncoder, kFormRateControl, kFormResolution, kFormFrameRate};

// The texts of a choice as the rows show them; the schema keeps its own values untouched.
std::vector<std::string> ChoiceTexts(const EncoderOption& option) {
    std::vector<std::string> texts;
    for (OptionValue value : option.values) {
        value.ToString();
        texts.push_back(value.text);
    }
    return texts;
}

// Empty when the selected index lies outside the values.
std::string SelectedText(const EncoderOption& option) {
    const std::vector<std::string> texts = ChoiceTexts(option);
    return option.selected < texts.size() ? texts[option.selected] : std::string();
}

ItemPairs PairsOf(const std::vector<std::string>& texts) {
    ItemPairs pairs;
    for (const std::string& text : texts) pairs.emplace_back(text, text);
    return pairs;
}

// A missing list and one without a choice both give a negative index, so callers need a single
// test.
int ChosenIndex(const CControl* list) {
    int index = -1;
    if (list) list->GetInt(index);
    return index;
}

// The row text taken into a one-value option by the value's kind; unusable text gives 0.
void TakeRowText(OptionValue& value, const std::string& text) {
    switch (value.kind) {
    case OptionValue::kText: value = OptionValue(text); break;
    case OptionValue::kFloat: value.SetFloat(ParseFloatPrefix(text.c_str())); break;
    case OptionValue::kInt: value.SetInt(ParseIntPrefix(text.c_str())); break;
    default: break;
    }
}

}  // namespace

// Reads the numbers at the start and ignores what follows: "1280x720 HD" gives 1280 and 720. "1280
// x 720" fails, because the x has to follow the first number directly. The outputs change only on
// success.
bool ReadResolution(const std::string& text, int32_t& width, int32_t& height) {
    unsigned w = 0;
    unsigned h = 0;
    if (std::sscanf(text.c_str(), "%ux%u", &w, &h) != 2) return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// The digit test is needed because from_chars alone would accept a minus sign. "128" gives 128 and
// "0" is accepted; an empty text, "12k" and "2147483648", one above the range of int32_t, are
// refused and leave value as it was.
bool ReadBitrate(const std::string& text, int32_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    int32_t read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = read;
    return true;
}

// Takes the number at the start and ignores the rest, so "30 fps" gives 30. A leading space
// already makes it fail, with rate unchanged.
bool ReadFrameRate(const std::string& text, float& rate) {
    float read = 0.0f;
    if (std::from_chars(text.data(), text.data() + text.size(), read).ec != std::errc()) return false;
    rate = read;
    return true;
}

CEncoderForm::CEncoderForm(int rowsTop) : rowsTop_(rowsTop) {}

void CEncoderForm::CreateEncoderFormControls() {
    CreateControls();
    // Runs before the video schemas are read, since only those marked available are listed.
    DetectGpuEncoders();
    ItemPairs audio;
    // The first text is the display name, the second the one the form's code reads and sets, so
    // presets hold codec names.
    for (const EncoderInfo& schema : AudioEncoderSchemas()) audio.emplace_back(schema.displayName, schema.codecName);
    SetControlItems(kFormAudioEncoder, audio);
    ItemPairs video;
    for (const EncoderInfo& schema : VideoEncoderSchemas())
        if (schema.available) video.emplace_back(schema.displayName, schema.codecName);
    SetControlItems(kFormVideoEncoder, video);
    if (auto* bitrate = dynamic_cast<CEdit*>(FindControl(kFormAudioBitrate))) bitrate->SetDigitsOnly(true);
    ItemPairs sizes;
    for (const ResolutionRow& row : ResolutionList) sizes.emplace_back(row.label, row.label);
    SetControlItems(kFormResolution, sizes);
    ItemPairs rates;
    for (const FrameRateRow& row : FrameRateList) rates.emplace_back(row.label, row.label);
    SetControlItems(kFormFrameRate, rates);
    // List-only, so that a list can be left without a choice.
    for (int id : kFormLists)
        if (CControl* list = FindControl(id)) list->SetListOnly(true);
    if (CControl* remove = FindControl(kFormDeletePreset)) {
        remove->SetBackgroundColor(BackgroundColorId());
        remove->SetTextColorId(kDeleteTextColor);
    }
    if (CControl* headline = FindControl(kFormParametersHeadline)) {
        headline->SetFontId(kRowFont);
        headline->SetTextColorId(kPlainTextColor);
        headline->SetSelectedTextColorId(kPlainTextColor);
    }
}

// Looks the schema up anew from the list's text at each call. Null without a choice, with an empty
// text or when no schema fits the codec.
const EncoderInfo* CEncoderForm::ChosenVideoSchema() const {
    const CControl* encoders = FindControl(kFormVideoEncoder);
    if (ChosenIndex(encoders) < 0) return nullptr;
    std::string codec;
    encoders->GetText(codec);
    if (codec.empty()) return nullptr;
    DetectGpuEncoders();
    return FindEncoderSchema(VideoEncoderSchemas(), codec);
}

void CEncoderForm::OnVideoEncoderChanged() {
    CControl* modes = FindControl(kFormRateControl);
    if (!FindControl(kFormVideoEncoder) || !modes) return;
    // Emptied before the schema is looked up, so that an encoder without one does not keep the
    // previous encoder's modes.
    modes->SetItemPairs({});
    const EncoderInfo* schema = ChosenVideoSchema();
    if (!schema) return;
    ItemPairs names;
    for (const EncoderMode& mode : schema->modes) names.emplace_back(mode.name, mode.name);
    modes->SetItemPairs(names);
    if (names.empty()) return;
    modes->SetText(names.front().second);
    OnRateControlChanged();
}

void CEncoderForm::OnRateControlChanged() {
    const CControl* modes = FindControl(kFormRateControl);
    if (!modes || ChosenIndex(modes) < 0) return;
    const EncoderInfo* schema = ChosenVideoSchema();
    std::string name;
    modes->GetText(name);
    if (!schema || name.empty() || name.size() > 127) return;
    // Only a mode the schema knows replaces the rows; with an unknown one the present rows stay.
    if (const EncoderMode* mode = schema->FindMode(name)) BuildOptionRows(mode->options);
}

// Controls() is ordered by id, and everything from kFirstOptionRowId up counts as an option row,
// so a fixed control given an id in that range would be deleted with them. The ids are copied out
// first because BuildOptionRows deletes controls while going through them.
std::vector<int> CEncoderForm::OptionRowIds() const {
    std::vector<int> ids;
    for (auto it = Controls().lower_bound(kFirstOptionRowId); it != Controls().end(); ++it) ids.push_back(it->first);
    return ids;
}

void CEncoderForm::BuildOptionRows(const std::vector<EncoderOption>& options) {
    for (int id : OptionRowIds()) DeleteControl(id);
    // One running height per column: with rowsTop_ at 100, a choice, an entry and another choice
    // land at 100, 100 and 158. Skipped options use up neither an id nor a place.
    int choiceY = rowsTop_;
    int entryY = rowsTop_;
    int id = kFirstOptionRowId;
    for (const EncoderOption& option : options) {
        if (option.displayName.empty() || option.values.empty()) continue;
        AddOptionRow(option, id++, choiceY, entryY);
    }
}

void CEncoderForm::AddOptionRow(const EncoderOption& option, int id, int& choiceY, int& entryY) {
    CControl* row = nullptr;
    // A single value becomes an entry to type into, several become a list to choose from.
    if (option.values.size() == 1) {
        OptionValue value = option.values.front();
        value.ToString();
        const char* unit = UnitLabel(option);
        row = CreateControl(kControlEdit, id, value.text, {kEntryX, entryY, kEntryWidth, kRowHeight}, true, kRowFont,
                            option.displayName.c_str(), *unit ? unit : nullptr);
        if (auto* edit = dynamic_cast<CEdit*>(row)) edit->SetDigitsOnly(true);
        entryY += kRowStep;
    } else {
        row = CreateControl(kControlDropList, id, SelectedText(option), {kChoiceX, choiceY, kChoiceWidth, kRowHeight},
                            true, kRowFont, option.displayName.c_str(), nullptr);
        if (row) row->SetItemPairs(PairsOf(ChoiceTexts(option)));
        choiceY += kRowStep;
    }
    if (!row) return;
    // The key ties the row to its option: LoadEncoderSettings and SaveOptionRow look the preset's
    // option up by this name.
    row->SetName(option.key);
    ShowControl(row);
}

void CEncoderForm::ShowOptionValue(int id, const EncoderOption& option) {
    CControl* row = FindControl(id);
    if (!row) return;
    std::string text;
    if (option.values.size() > 1)
        text = SelectedText(option);
    else if (option.values.size() == 1)
        text = std::to_string(option.values.front().ToInt());
    // An option stored without a value leaves an entry empty and a choice as it was.
    if (text.empty() && dynamic_cast<CDropDown*>(row)) return;
    row->SetText(text);
}

void CEncoderForm::ShowUnavailableEncoder(const std::string& encoder) {
    // The note takes the first option row's id, so the next BuildOptionRows removes it along with
    // the rows. It is not saved as an option, since SaveEncoderSettings skips the rows while no
    // video encoder is chosen.
    const int id = kFirstOptionRowId;
    const std::string text = "The video encoder \"" + encoder + "\" is not available on this computer; it is kept.";
    CControl* note = CreateControl(kControlLabel, id, text, {kChoiceX, rowsTop_, kNoteWidth, kRowHeight}, true,
                                   kRowFont, nullptr, nullptr);
    ShowControl(note);
}

void CEncoderForm::LoadEncoderSettings(const StreamPreset& preset) {
    SetControlText(kFormAudioEncoder, preset.audio.encoder);
    SetControlText(kFormVideoEncoder, preset.video.encoder);
    const EncoderOption* bitrate = preset.GetAudioOption("b");
    // Without a stored bitrate the entry is left empty, and SaveEncoderSettings then refuses until
    // a number is given.
    SetControlText(kFormAudioBitrate, bitrate && bitrate->Current() ? std::to_string(bitrate->Current()->ToInt()) : "");
    SetControlText(kFormResolution, std::to_string(preset.width) + "x" + std::to_string(preset.height));
    SetControlText(kFormFrameRate, std::to_string(static_cast<int64_t>(preset.frameRate)));
    // Fills the mode list and picks its first mode. The preset's own mode can be set only after
    // that, and its option values only once OnRateControlChanged has built the rows for that mode.
    OnVideoEncoderChanged();
    if (ChosenIndex(FindControl(kFormVideoEncoder)) < 0) {
        if (!preset.video.encoder.empty()) ShowUnavailableEncoder(preset.video.encoder);
        return;
    }
    SetControlText(kFormRateControl, preset.video.mode);
    OnRateControlChanged();
    for (int id : OptionRowIds()) {
        const CControl* row = FindControl(id);
        if (const EncoderOption* option = preset.GetVideoModeOption(row->Name())) ShowOptionValue(id, *option);
    }
}

void CEncoderForm::ClearChoices() {
    for (int id : kFormLists)
        if (CControl* list = FindControl(id)) list->SetInt(-1);
}

bool CEncoderForm::SelectItem(int id, int index) {
    auto* list = dynamic_cast<CDropDown*>(FindControl(id));
    if (!list || index < 0 || index >= static_cast<int>(list->Items().size())) return false;
    list->SetText(list->Items()[static_cast<size_t>(index)].second);
    return true;
}

void CEncoderForm::Refuse(int id, const std::string& text) {
    if (const CControl* control = FindControl(id)) pui::SetFocus(control->Handle());
    pui::MessageBox(Handle(), text, "Kestrava", pui::MB_ICONWARNING);
}

void CEncoderForm::SaveOptionRow(int id, StreamPreset& preset) const {
    const CControl* row = FindControl(id);
    const EncoderOption* stored = preset.GetVideoModeOption(row->Name());
    if (!stored) return;
    // Edited as a copy, since stored is read-only, and put back through SetVideoModeOption.
    EncoderOption option = *stored;
    std::string text;
    row->GetText(text);
    if (option.values.size() == 1) {
        TakeRowText(option.values.front(), text);
    } else if (option.values.size() > 1) {
        // Compared in the same converted form that AddOptionRow put into the list. The first equal
        // text wins; if none is equal, the stored selection stays.
        const std::vector<std::string> texts = ChoiceTexts(option);
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] != text) continue;
            option.selected = i;
            break;
        }
    } else {
        return;  // nothing to take a value into
    }
    preset.SetVideoModeOption(option);
}

bool CEncoderForm::SaveEncoderSettings(StreamPreset& preset) {
    std::string text;
    GetControlText(kFormAudioBitrate, text);
    int32_t bitrate = 0;
    if (!ReadBitrate(text, bitrate)) {
        Refuse(kFormAudioBitrate, "Please give the audio bitrate as a whole number of kbit/sec.");
        return false;
    }
    // Later changes go into this copy, so a refused bitrate leaves preset untouched and a good
    // save replaces it in one move.
    StreamPreset edited = preset;
    if (ChosenIndex(FindControl(kFormAudioEncoder)) >= 0) GetControlText(kFormAudioEncoder, edited.audio.encoder);
    // Without a chosen video encoder, the stored encoder, mode and mode options are all kept,
    // which is what the note of ShowUnavailableEncoder promises.
    const bool videoChosen = ChosenIndex(FindControl(kFormVideoEncoder)) >= 0;
    if (videoChosen) {
        GetControlText(kFormVideoEncoder, edited.video.encoder);
        GetControlText(kFormRateControl, edited.video.mode);
    }
    GetControlText(kFormResolution, text);
    // The result is not tested: unreadable text leaves the size copied from the preset, and the
    // frame rate below works the same way.
    ReadResolution(text, edited.width, edited.height);
    GetControlText(kFormFrameRate, text);
    ReadFrameRate(text, edited.frameRate);
    edited.SetAudioOption(EncoderOption{"", "b", 0, kUnitPlain, {OptionValue(bitrate)}});
    if (videoChosen)
        for (int id : OptionRowIds()) SaveOptionRow(id, edited);
    preset = std::move(edited);
    return true;
}

void CEncoderForm::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (id == kFormVideoEncoder || id == kFormRateControl) {
        // For these two lists, commands from another window or with another notify code end here
        // and do not reach CDialog.
        if (window != Handle() || notifyCode != 1) return;
        if (id == kFormVideoEncoder)
            OnVideoEncoderChanged();
        else
            OnRateControlChanged();
        return;
    }
    CDialog::OnCommand(window, id, control, notifyCode);
}

}  // namespace ui
