/*
 * Shows one channel as a row and lets the user switch it on and off. Redraw copies what the row
 * shows from the core into members, picks the slider's icon and forces a paint; OnPaint then draws
 * from those members without asking the core. Button clicks arrive in OnCommand: gear and trash
 * are handed on to the list window, while the slider goes through ToggleActive, which writes the
 * flag to the core and then tells the list too. rowIndex_ ties this together, as the channel to
 * read, the row's place at creation and the index in the posted messages.
 */
#include "view/dialogs/stream_list_item.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdio>

#include "base/auto_lock.h"
#include "base/logfile.h"
#include "base/protocol/codes.h"
#include "broadcast/preset_store.h"
#include "broadcast/service_catalogue.h"
#include "broadcast/stream_channel.h"
#include "platform/ui/messages.h"
#include "view/draw.h"
#include "view/percent_scale.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

// A row is 68 units high (124 - 56) and the next starts 84 lower, which leaves 16 between them.
// Row 2 runs from 2 * 84 + 56 = 224 to 292.
constexpr int kRowLeft = 16, kRowRight = 288, kRowPitch = 84, kRowTop = 56, kRowBottom = 124;
// Gaps of the resolution line: between a label and its value, and between the two pairs.
constexpr int kLabelGap = 4, kPairGap = 12;

// Takes edges, where ScaledBox takes a size. Rectangles that share an edge still share it after
// scaling, because the edge is scaled as one number.
WindowRect ScaledRect(int left, int top, int right, int bottom) {
    return {ScaledByDpi(left), ScaledByDpi(top), ScaledByDpi(right), ScaledByDpi(bottom)};
}

QRect ScaledBox(int x, int y, int width, int height) {
    return {ScaledByDpi(x), ScaledByDpi(y), ScaledByDpi(width), ScaledByDpi(height)};
}

}  // namespace

// The state is not looked at while the channel is inactive, so Redraw can pass 0 for it.
std::string SliderIconFor(bool active, int32_t state) {
    if (!active) return "IDI_SLIDER_OFF";
    switch (state) {
    case ChannelState::kConnecting: return "IDI_SLIDER_YL";
    case ChannelState::kStreaming:
    case ChannelState::kStreamingToo: return "IDI_SLIDER_GR";
    case ChannelState::kPaused: return "IDI_SLIDER_GS";
    case ChannelState::kDisconnecting: return "IDI_SLIDER_OR";
    case ChannelState::kError:
    case ChannelState::kErrorToo: return "IDI_SLIDER_RD";
    default: return "IDI_SLIDER_ON";  // closed, no broadcaster, or a state we do not know
    }
}

std::string FormatRowFrameRate(double rate) {
    char text[64];
    // Cuts the rate to hundredths and looks at the last two digits: 12.5 gives 1250, so 50, and
    // prints "12.50"; 25 gives 2500, so 0, and prints "25". A smaller fraction is dropped: 30.001
    // gives 3000 and prints "30".
    const bool fractional = static_cast<long long>(rate * 100) % 100 != 0;
    std::snprintf(text, sizeof text, fractional ? "%.2f" : "%.0f", rate);
    return text;
}

CStreamListItem::CStreamListItem(WindowHandle listWindow, int32_t rowIndex)
    : rowIndex_(rowIndex), listWindow_(listWindow) {
    backgroundColorId_ = 19;
    slider_.SetIconName("IDI_SLIDER_ON");
    trash_.SetIconName("IDI_TRASHx24");
    gear_.SetIconName("IDI_GEARx24");
    for (CButton* button : {&slider_, &trash_, &gear_}) {
        // The same colour as the tiles OnPaint fills behind the buttons, so that they blend in.
        button->SetBackgroundColor(20);
        button->SetIconPlacement(kIconCentred);
    }
    CreateRowWindow();
}

CStreamListItem::~CStreamListItem() {
    // The buttons are children of the row: they go first, while the row still exists.
    slider_.Dismiss();
    trash_.Dismiss();
    gear_.Dismiss();
    Dismiss();
}

void CStreamListItem::CreateRowWindow() {
    // The place is worked out here, once. SetRowIndex later changes which channel is read and
    // which index is posted, but does not move the window.
    const WindowRect rect = ScaledRect(kRowLeft, kRowPitch * rowIndex_ + kRowTop, kRowRight,
                                       kRowPitch * rowIndex_ + kRowBottom);
    if (!CreateInRect(listWindow_, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &rect, "", 0)) {
        g_logfile.PrintW("Failed to subclass window");
        return;
    }
    // Relative to the row, which is 272 units wide (288 - 16). The positions belong with the tiles
    // in OnPaint: the gear, 214 to 238, sits in the tile from 212 to 240.
    gear_.CreateButton(window_, ScaledRect(214, 12, 238, 36));
    trash_.CreateButton(window_, ScaledRect(246, 12, 270, 36));
    slider_.CreateButton(window_, ScaledRect(156, 14, 200, 34));
    Show(true);
}

void CStreamListItem::Redraw() {
    ChannelQuery query;
    query.index = rowIndex_;
    if (!g_view || !g_view->DoCommand(kestrava::CMD_GET_CHANNEL, &query)) return;
    {
        // The preset is reached through a pointer, so its values are copied while the lock is held
        // and the pointer is dropped with it. A channel without a preset shows 0x0 and 0 frames.
        CAutoLock lock(StreamPresetLock());
        const StreamPreset* preset = query.channel.FindPreset();
        width_ = preset ? preset->width : 0;
        height_ = preset ? preset->height : 0;
        frameRate_ = preset ? preset->frameRate : 0.0;
    }
    serviceIndex_ = query.channel.serviceIndex;
    const ServiceInfo* service = FindServiceInfo(serviceIndex_);
    // An unknown service leaves both texts empty; OnPaint then skips the icon and DrawControlText
    // draws nothing.
    serviceName_ = service ? service->displayName : std::string();
    serviceIcon_ = service ? service->iconName : std::string();
    channelName_ = query.channel.displayName;
    active_ = query.channel.active != 0;
    int32_t state = 0;
    if (active_) {
        ChannelState channelState;
        channelState.index = rowIndex_;
        g_view->DoCommand(kestrava::CMD_GET_CHANNEL_STATE, &channelState);
        state = channelState.state;
    }
    slider_.SetIconName(SliderIconFor(active_, state));
    slider_.Redraw();
    RedrawNow();
}

void CStreamListItem::RedrawNow() {
    if (window_ == pui::kNoWindow) return;
    // Marks the row as out of date and then has it painted at once, not when the queue next runs
    // dry.
    pui::InvalidateWindow(window_);
    pui::UpdateWindow(window_);
}

void CStreamListItem::ToggleActive() {
    // The full record is read first, so that writing it back changes the active flag and keeps the
    // other fields. The new flag is the opposite of what the row shows.
    ChannelQuery query;
    query.index = rowIndex_;
    if (g_view && g_view->DoCommand(kestrava::CMD_GET_CHANNEL, &query)) {
        active_ = !active_;
        query.channel.active = active_ ? 1 : 0;
        g_view->DoCommand(kestrava::CMD_SET_CHANNEL, &query);
        // The plain on or off icon; the colour of the stream's state comes with the next Redraw.
        slider_.SetIconName(active_ ? "IDI_SLIDER_ON" : "IDI_SLIDER_OFF");
        slider_.Redraw();
    }
    RedrawNow();
    PostToList(kRowSlider);
}

void CStreamListItem::PostToList(int id) {
    // Posted, not sent: the list acts after this row's handler has returned, so it may destroy the
    // row in answer. The trash of row 2 arrives as 0x00020005.
    pui::PostMessage(listWindow_, pui::WM_COMMAND, pui::MakeWParam(id, static_cast<uint32_t>(rowIndex_)),
                     static_cast<pui::LParam>(window_));
}

void CStreamListItem::OnCommand(WindowHandle, int id, WindowHandle, int) {
    if (id == kRowTrash || id == kRowGear)
        PostToList(id);
    else if (id == kRowSlider)
        ToggleActive();
}

std::string CStreamListItem::ResolutionText() const {
    return std::to_string(width_) + "x" + std::to_string(height_);
}

void CStreamListItem::OnPaint(WindowHandle) {
    // Qt paints into a back buffer already: the row never flickers.
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    {
        const int background = IsSelected() ? highlightColorId_ : backgroundColorId_;
        painter.fillRect(QRect(0, 0, paint.Width(), paint.Height()), ToQColor(theme_->GetColor(background)));
        const QColor tile = ToQColor(theme_->GetColor(20));
        // The tiles end at 208, 240 and 272 with gaps of 4 between them. The background, and with
        // it the highlight of a selected row, shows in those gaps and below 48, where the
        // resolution line stands.
        painter.fillRect(ScaledBox(0, 0, 208, 48), tile);
        painter.fillRect(ScaledBox(212, 0, 28, 48), tile);
        painter.fillRect(ScaledBox(244, 0, 28, 48), tile);
        if (!serviceIcon_.empty()) {
            const WindowRect iconRect = ScaledRect(8, 12, 32, 36);
            DrawImage(painter, theme_->GetImage(serviceIcon_), &iconRect);
        }
        const QColor dim = ToQColor(theme_->GetColor(3));
        const QColor bright = ToQColor(theme_->GetColor(8));
        const QFont* names = theme_->GetFont(68).Font();
        DrawControlText(painter, names, bright, ScaledBox(40, 8, 108, 16), serviceName_, 2, true);
        DrawControlText(painter, names, dim, ScaledBox(40, 24, 108, 16), channelName_, 2, true);
        // "RESOLUTION 1280x720   FPS 25": each value a small gap after its label, the second pair
        // a wider gap after the first value, so that the four pieces read as two pairs.
        const QFont* line = theme_->GetFont(69).Font();
        // The font is set before measuring, so that the widths belong to the font DrawControlText
        // will use.
        if (line) painter.setFont(*line);
        const QFontMetrics metrics(painter.font());
        int x = 0;
        const int y = ScaledByDpi(52);
        const int height = paint.Height() - y;
        const struct {
            std::string text;
            QColor color;
            int gapAfter;
        } pieces[] = {{"RESOLUTION", dim, kLabelGap}, {ResolutionText(), bright, kPairGap},
                      {"FPS", dim, kLabelGap}, {FrameRateText(), bright, 0}};
        for (const auto& piece : pieces) {
            // The spare pixel keeps DrawControlText from shortening a text that just fits. At 100
            // % a label measured as 60 gets a box of 61, and its value starts at 61 + 4 = 65.
            const int width = metrics.horizontalAdvance(QString::fromStdString(piece.text)) + 1;
            DrawControlText(painter, line, piece.color, QRect(x, y, width, height), piece.text, 2, true);
            x += width + ScaledByDpi(piece.gapAfter);
        }
    }
}

}  // namespace ui
