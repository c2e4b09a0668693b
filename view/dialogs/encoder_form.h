#pragma once
// The encoder form the preset editor and the restream dialog share: audio and video encoder
// lists, rate-control list, resolution and frame-rate lists, the audio bitrate and one row per
// shown option of the chosen rate-control mode, made again whenever the mode changes. The two
// dialogs differ in their templates and in where the option rows begin. UI thread only.
#include <string>
#include <vector>

#include "broadcast/stream_preset.h"
#include "view/dialog.h"

namespace ui {

// Control ids of the form.
inline constexpr int kFormAudioEncoder = 34;
inline constexpr int kFormVideoEncoder = 35;
inline constexpr int kFormAudioBitrate = 36;
inline constexpr int kFormRateControl = 37;
inline constexpr int kFormResolution = 38;
inline constexpr int kFormFrameRate = 39;
inline constexpr int kFormDeletePreset = 41;
inline constexpr int kFormParametersHeadline = 8192;
// Option rows take ids from here on, one per row.
inline constexpr int kFirstOptionRowId = 20480;

class CEncoderForm : public CDialog {
public:
    // rowsTop: the 96-DPI y of the first option row in each column.
    explicit CEncoderForm(int rowsTop);

    // Makes the template's controls and fills the lists: audio encoders, the available video
    // encoders, resolutions and frame rates.
    void CreateEncoderFormControls();
    // Lists the chosen video encoder's rate-control modes and chooses the first.
    void OnVideoEncoderChanged();
    // Builds the option rows of the chosen rate-control mode.
    void OnRateControlChanged();
    // Replaces the option rows with one per shown option: an entry for a free value, a choice
    // for a list of values.
    void BuildOptionRows(const std::vector<EncoderOption>& options);

    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

protected:
    // Shows the preset's encoders, bitrate, size, rate, mode and option values.
    void LoadEncoderSettings(const StreamPreset& preset);
    // Takes the form into the preset, all or nothing: false, after a warning with the focus on
    // the bitrate field, when the audio bitrate is no whole number from 0 to 2147483647. With no
    // audio encoder chosen the preset keeps its audio encoder; with no video encoder chosen its
    // video encoder, mode and options.
    bool SaveEncoderSettings(StreamPreset& preset);
    // Leaves every list of the form without a choice.
    void ClearChoices();
    // Chooses the list's item at that position; false when there is none.
    bool SelectItem(int id, int index);
    // Puts the focus on the control and warns with the text; the dialog stays open.
    void Refuse(int id, const std::string& text);

private:
    const EncoderInfo* ChosenVideoSchema() const;
    // The ids of the option rows in order.
    std::vector<int> OptionRowIds() const;
    void AddOptionRow(const EncoderOption& option, int id, int& choiceY, int& entryY);
    void ShowOptionValue(int id, const EncoderOption& option);
    // The preset's video encoder is not in this computer's list: said in place of the rows.
    void ShowUnavailableEncoder(const std::string& encoder);
    void SaveOptionRow(int id, StreamPreset& preset) const;

    int rowsTop_;
};

// "1280x720" reads as 1280 and 720; false, and nothing written, for other text.
bool ReadResolution(const std::string& text, int32_t& width, int32_t& height);
// The number the text begins with, read the same in every locale ("24 NTSC" is 24); false, and
// nothing written, when it begins with none.
bool ReadFrameRate(const std::string& text, float& rate);
// A whole number from 0 to 2147483647 written in digits only.
bool ReadBitrate(const std::string& text, int32_t& value);

}  // namespace ui
