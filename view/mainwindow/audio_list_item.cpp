/*
 * Builds, paints and drives one row of the audio list: name and buttons on top, mute, slider and
 * speaker below, a strip of dots at the bottom. The core holds the mute state and volume.
 * UpdateState reads them through record_ into the controls, while OnCommand writes a user's change
 * into record_ and sends it on. Both use ShowMuted, so the icon and the slider stay in step.
 */
#include "view/mainwindow/audio_list_item.h"

#include <algorithm>
#include <cmath>

#include "base/protocol/codes.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kMarginSizeId = 103;
constexpr int kLevelColorId = 42;
constexpr int kLevelLitColorId = 43;
constexpr int kDelete = 0;
// An index into controls_, which follows the AddButton order in CreateButtons: delete, settings,
// mute. Reordering those calls means changing this value.
constexpr int kMute = 2;

float Scale() { return static_cast<float>(g_dpiScale) / 100.0f; }
int Scaled(int design) { return static_cast<int>(static_cast<float>(design) * Scale()); }

const char* AudioKindIcon(int32_t kind) {
    switch (kind) {
    case kSourceMicrophone: return "IDI_ADD_MIKE";
    case kSourceSystemAudio:
    case kSourceAudioFile: return "IDI_ADD_AUDIO";
    case kSourcePlaylist: return "IDI_ADD_PLAYLIST";
    case kSourceMediaAudio: return "IDI_ADD_TRACK";
    default: return "";
    }
}

}  // namespace

CAudioListItem::CAudioListItem(const SourceDesc& record) : CLayerListItem(record, nullptr) {
    notifyValue_ = kAudioRowNotify;
    slider_.SetVolume(100);
    slider_.SetNotifyValue(kAudioSliderNotify);
    slider_.SetEnabled(true);
}

CAudioListItem::~CAudioListItem() = default;

void CAudioListItem::CreateButtons() {
    const int w = pui::GetClientRect(window_).value_or(pui::Rect{}).width;
    const ThemeSize margin = theme_ ? theme_->GetSize(kMarginSizeId) : ThemeSize{};
    const int b = margin.cx;
    const int a = margin.cy;
    const int c = Scaled(24);
    const int line = Scaled(48);
    AddButton(kCmdLayerDelete, "IDI_TRASH_WHITEx24", {w - 2 * c - 2 * b, a, w - 2 * b - c, a + c})
        .SetEnabled(record_.kind != kSourceMediaAudio);
    AddButton(kCmdAudioSettings, "IDI_GEARx24", {w - b - c, a, w - b, a + c}).SetEnabled(false);
    AddButton(kCmdAudioMute, "IDI_VOL_ON", {b, line, b + c, line + c});
    AddButton(kCmdAudioSpeaker, "IDI_VOL_UP", {w - b - c, line, w - b, line + c});
    slider_.SetBackgroundColor(backgroundColorId_);
    // The slider fills the space between mute and speaker with a gap of b on both sides. With w
    // 300, b 10 and c 24, mute ends at 34, the slider spans 44 to 256 and speaker starts at 266.
    slider_.Create(window_, Bounds{c + 2 * b, line, w - 2 * c - 4 * b, c});
    slider_.Show(true);
}

void CAudioListItem::ShowMuted(bool muted) {
    // The size check lets this run before CreateButtons has added the buttons.
    if (controls_.size() > kMute) {
        controls_[kMute]->SetIconName(muted ? "IDI_VOL_OFF" : "IDI_VOL_ON");
        controls_[kMute]->Redraw();
    }
    slider_.SetEnabled(!muted);
    slider_.Redraw();
}

void CAudioListItem::UpdateState() {
    ShowMuted(CoreCommand(CMD_IS_TRACK_MUTED, &record_) != 0);
    CoreCommand(CMD_GET_TRACK_VOLUME, &record_);
    // Rounded: truncating would show 0.05 (stored as 0.0499...) as 4 and creep with each refresh.
    slider_.SetVolume(static_cast<int>(std::clamp(std::lround(record_.volume * 100.0f), 0L, 100L)));
    slider_.Redraw();
}

void CAudioListItem::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    switch (id) {
    case kCmdAudioMute: {
        // The core is asked for the current state instead of relying on the flag in record_, which
        // may be stale; the flag is then set to the opposite and sent.
        const bool muted = CoreCommand(CMD_IS_TRACK_MUTED, &record_) != 0;
        if (muted)
            record_.flags &= ~kSourceFlagMuted;
        else
            record_.flags |= kSourceFlagMuted;
        ShowMuted(!muted);
        CoreCommand(CMD_SET_TRACK_MUTE, &record_);
        return;
    }
    case kAudioSliderNotify:
        // The slider's volume 0..100 arrives where a control's window would.
        record_.volume = static_cast<float>(static_cast<int>(control)) * 0.01f;
        // A slider at 35 sends 0.35, the 0 to 1 scale that UpdateState multiplies by 100 when
        // reading back.
        CoreCommand(CMD_SET_TRACK_VOLUME, &record_);
        return;
    default: CLayerListItem::OnCommand(window, id, control, notifyCode); return;
    }
}

void CAudioListItem::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const ThemeSize margin = theme_->GetSize(kMarginSizeId);
    const int box = Scaled(24);
    const int nameX = 2 * margin.cx + box;
    // The name's width ends it where the delete button begins: for width 300, margin 10 and box 24
    // it runs from 44 to 232.
    PaintRow(painter, paint.Width(), paint.Height(), margin.cx,
             QRect(nameX, margin.cy, paint.Width() - 2 * nameX - box, box), AudioKindIcon(record_.kind));

    // A still picture of a level meter with its first third lit; it does not follow the sound.
    const int step = Scaled(4);
    const int diameter = step / 2;
    const int y = Scaled(76);
    painter.save();
    painter.setPen(Qt::NoPen);
    const auto dots = [&](int colorId, int end) {
        painter.setBrush(ToQColor(theme_->GetColor(colorId)));
        // A very small scale rounds step down to 0, and without the step check the loop would
        // never end.
        for (int x = margin.cx; step > 0 && x < end; x += step) painter.drawEllipse(x, y, diameter, diameter);
    };
    dots(kLevelColorId, paint.Width() - margin.cx);
    // Drawn second and from the same start, so the lit dots land exactly on top of the unlit ones.
    dots(kLevelLitColorId, paint.Width() / 3 - margin.cx);
    painter.restore();
}

}  // namespace ui
