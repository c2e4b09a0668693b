/*
 * Lists the audio inputs the scene does not use and records the one whose button is pressed.
 * ShowControls fills inputs_ and makes the buttons, while OnPaint draws a bar, icon and name for
 * the same entries. Nothing but the row index ties the two together: both start at the title
 * height and step by 40 units, so a change of layout has to be made in both. The index also
 * travels as the button's notify value to OnCommand, which looks up the input with it.
 */
#include "view/dialogs/add_mike_dialog.h"

#include <algorithm>

#include "base/protocol/codes.h"
#include "platform/ui/message_box.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/percent_scale.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kTitleSizeId = 114;
constexpr int kIconSizeId = 103;
constexpr int kRowColorId = 24;
constexpr int kRowTextColorId = 47;
constexpr int kRowFontId = 68;
constexpr int kButtonColorId = 29;

int TitleHeight(const CTheme* theme) { return theme ? theme->GetSize(kTitleSizeId).cy : 0; }

}  // namespace

// One scene entry removes at most one input: paths a, b, a with a single used a leave b, a. A used
// path without a match changes nothing, and the remaining inputs keep their order.
void RemoveUsedAudioInputs(std::vector<SourceDesc>& inputs, const std::vector<SourceDesc>& sceneAudio) {
    for (const SourceDesc& used : sceneAudio) {
        const auto match = std::find_if(inputs.begin(), inputs.end(),
                                        [&](const SourceDesc& input) { return input.path == used.path; });
        if (match != inputs.end()) inputs.erase(match);
    }
}

// The commands' results are not looked at: if the inputs stay empty the count is 0, and if only
// the used list stays empty every input counts as free.
int CountFreeAudioInputs() {
    std::vector<SourceDesc> used;
    CoreCommand(CMD_LIST_SCENE_AUDIO, &used);
    std::vector<SourceDesc> inputs;
    CoreCommand(CMD_ENUM_AUDIO_INPUTS, &inputs);
    RemoveUsedAudioInputs(inputs, used);
    return static_cast<int>(inputs.size());
}

CDlgAddMike::CDlgAddMike() { name_ = "Add Audio Input"; }

// The buttons' windows go before the dialog's own.
CDlgAddMike::~CDlgAddMike() { buttons_.clear(); }

bool CDlgAddMike::ShowControls() {
    if (!g_view || !g_view->DoCommand(CMD_ENUM_AUDIO_INPUTS, &inputs_)) return false;
    // Tested once before and once after filtering, so that having no device and having no free
    // device get different boxes.
    if (inputs_.empty()) {
        pui::MessageBox(pui::kNoWindow, "No audio input devices found in the system.", "Kestrava",
                        pui::MB_ICONINFORMATION);
        return false;
    }
    std::vector<SourceDesc> used;
    g_view->DoCommand(CMD_LIST_SCENE_AUDIO, &used);
    RemoveUsedAudioInputs(inputs_, used);
    if (inputs_.empty()) {
        pui::MessageBox(pui::kNoWindow, "All available audio inputs are already used.", "Kestrava",
                        pui::MB_ICONINFORMATION);
        return false;
    }
    const int clientWidth = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const int right = clientWidth - ScaledByDpi(24);
    const int left = right - ScaledByDpi(112);
    int y = TitleHeight(theme_);
    for (size_t row = 0; row < inputs_.size(); ++row) {
        auto button = std::make_unique<CButton>(kCmdAddAudioRow);
        button->SetBackgroundColor(kButtonColorId);
        button->SetText("Add audio");
        button->SetAlignment(kAlignCentre);
        // OnCommand gets this value back as the notify code and uses it as the index into inputs_.
        button->SetNotifyValue(static_cast<uint16_t>(row));
        button->CreateButton(window_, {left, y, right, y + ScaledByDpi(32)});
        button->Show(true);
        buttons_.push_back(std::move(button));
        y += ScaledByDpi(40);
    }
    return true;
}

void CDlgAddMike::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    DrawFrame(painter, paint.Width(), paint.Height());
    const QFont* font = theme_->GetFont(kRowFontId).Font();
    const QColor textColor = ToQColor(theme_->GetColor(kRowTextColorId));
    const QColor barColor = ToQColor(theme_->GetColor(kRowColorId));
    const int x = ScaledByDpi(24);
    // The 184 units are the left margin 24, a gap of 24, the button's 112 and the right margin 24.
    // In a window 640 wide the bar runs from 24 to 480 and the button from 504 to 616.
    const int barWidth = paint.Width() - ScaledByDpi(184);
    const int barHeight = ScaledByDpi(32);
    const int textLeft = x + theme_->GetSize(kIconSizeId).cy + ScaledByDpi(32);
    int y = TitleHeight(theme_);
    for (const SourceDesc& input : inputs_) {
        painter.fillRect(x, y, barWidth, barHeight, barColor);
        const int iconLeft = x + ScaledByDpi(7);
        const int iconTop = y + ScaledByDpi(7);
        DrawResourceImage(painter, {iconLeft, iconTop, iconLeft + ScaledByDpi(17), iconTop + ScaledByDpi(18)},
                          "IDI_ADD_MIKE", true, 0.3f);
        DrawControlText(painter, font, textColor, QRect(textLeft, y, barWidth, barHeight), input.name, kAlignLeft,
                        true);
        y += ScaledByDpi(40);
    }
}

void CDlgAddMike::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (id != kCmdAddAudioRow) return CPickDialog::OnCommand(window, id, control, notifyCode);
    const auto row = static_cast<size_t>(static_cast<uint16_t>(notifyCode));
    // A row outside the list is ignored and the dialog stays open.
    if (row >= inputs_.size()) return;
    result_ = inputs_[row];
    EndDialog(kDialogOk);
}

}  // namespace ui
