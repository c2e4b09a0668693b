/*
 * Builds the panel around the scene preview and turns clicks on its controls into requests to the
 * core. PanelRect takes the panel's area from the main window and the theme, ComputeLayout divides
 * it into rectangles, and both Create and Layout go through this pair. Clicks arrive in OnCommand
 * by id; the mute and record icons are then set from what the core reports back, not from the
 * click itself. The live timer drives the go-live button until the broadcast ends and "Closing"
 * appears; after that the button stays disabled until ResetGoLive is called.
 */
#include "view/mainwindow/canvas_panel.h"

#include <QGuiApplication>
#include <charconv>

#include "base/fit_inside.h"
#include "base/process_stats.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/ui_timers.h"
#include "view/curtain_window.h"
#include "view/dialogs/dlg_notifies.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

// Ids to look up in the theme, not colours or pixels; PanelRect turns the size ids into pixels
// through theme_->GetSize.
constexpr int kBackgroundColorId = 11;
constexpr int kQuickAdjustColorId = 34;
constexpr int kStatisticsColorId = 49;
constexpr int kStatisticsFontId = 68;
constexpr int kGoLiveFontId = 70;
constexpr int kSceneBarWidthSizeId = 86;
constexpr int kLayerBarWidthSizeId = 90;
constexpr int kLayerBarCollapsedWidthSizeId = 91;
constexpr int kTitleHeightSizeId = 76;
constexpr int kTopBarHeightSizeId = 79;
constexpr int kMenuCornerAboveRight = 3;

// Pads to at least two digits: 7 gives "07", 123 stays "123". The value must not be negative, as
// -5 would become "0-5"; FormatLiveTime clamps before it calls this.
void AppendTwoDigits(std::string& text, int64_t value) {
    if (value < 10) text += '0';
    text += std::to_string(value);
}

// "%.2f" whatever the process's locale.
std::string FixedTwo(float value) {
    // The largest float has 39 digits before the point, so with sign, point and two decimals the
    // text takes at most 43 characters. It fits, which is why the result's error code is not
    // looked at.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    // std::to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

void SetIcon(CButton& button, const char* icon) {
    button.SetIconName(icon);
    button.SetIconPlacement(kIconCentred);
    button.Redraw();
}

}  // namespace

std::string FormatLiveTime(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    std::string text;
    // For 3725 seconds: 3725 / 3600 = 1, 125 / 60 = 2 and 3725 % 60 = 5, which gives "01:02:05".
    AppendTwoDigits(text, seconds / 3600);
    text += ':';
    AppendTwoDigits(text, seconds % 3600 / 60);
    text += ':';
    AppendTwoDigits(text, seconds % 60);
    return text;
}

std::string FormatStatistics(float cpuPercent, uint64_t memoryBytes, bool averages) {
    const char* mark = averages ? "~" : "";
    // The shift divides by 1048576 and drops the rest, so memory is rounded down to whole MiB.
    return std::string(mark) + "CPU: " + FixedTwo(cpuPercent) + "% | " + mark +
           "RAM: " + std::to_string(memoryBytes >> 20) + " MiB";
}

// Sets looks and texts; the windows themselves are made in Create. The default Ctrl probe asks for
// the keys held at the moment of the call, not at the last event Qt handled.
CCanvasPanel::CCanvasPanel()
    : goLive_(kCmdGoLive),
      snapshot_(kCmdSnapshot),
      mute_(kCmdMute),
      record_(kCmdRecord),
      chat_(kCmdChat),
      quickAdjust_(kCmdQuickAdjust),
      ctrlHeld_([] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0; }) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
    preview_.SetTexts("Your scene is empty!", "Add media layers to start\r\nyour streaming.");
    quickAdjust_.SetBackgroundColor(kQuickAdjustColorId);
    quickAdjust_.SetIconName("IDI_COLOR_ADUST");
    goLive_.SetBackgroundColor(kTransparentColorId);
    goLive_.SetIconName("IDI_GO_LIVE");
    goLive_.SetDisabledIconName("IDI_STREAM_OFF");
    goLive_.SetFontId(kGoLiveFontId);
    goLive_.SetAlignment(kAlignCentre);  // the broadcast time and "Closing", over the icon
    const std::pair<CButton*, const char*> smallButtons[] = {
        {&snapshot_, "IDI_MAIN_SNAPSHOT"}, {&mute_, "IDI_MAIN_MUTE"}, {&record_, "IDI_MAIN_RECORD"},
        {&chat_, "IDI_MAIN_CHAT"}};
    for (const auto& [button, icon] : smallButtons) {
        button->SetBackgroundColor(kTransparentColorId);
        button->SetIconName(icon);
    }
    statistics_.SetBackgroundColor(kBackgroundColorId);
    statistics_.SetFontId(kStatisticsFontId);
    statistics_.SetTextColorId(kStatisticsColorId);
    statistics_.SetSelectedTextColorId(kStatisticsColorId);
    statistics_.SetAlignment(2);
}

// Both timer callbacks hold `this`, so neither timer may outlive the panel.
CCanvasPanel::~CCanvasPanel() {
    StopLiveTimer();
    if (statisticsTimer_ != 0) pui::GetUiTimers().Kill(statisticsTimer_);
}

// The left edge follows the layer bar's present width, so a change of layerBarCollapsed_ takes
// effect at the next Layout(). The result holds edges, not sizes: right and bottom are those of
// the main window's client area, and callers subtract to get the panel's width and height.
WindowRect CCanvasPanel::PanelRect() const {
    const auto client = pui::GetClientRect(mainWindow_).value_or(pui::Rect{});
    if (!theme_) return {};
    const int left = theme_->GetSize(kSceneBarWidthSizeId).cx +
                     theme_->GetSize(layerBarCollapsed_ ? kLayerBarCollapsedWidthSizeId : kLayerBarWidthSizeId).cx;
    const int top = theme_->GetSize(kTitleHeightSizeId).cy + theme_->GetSize(kTopBarHeightSizeId).cy;
    return {left, top, client.width, client.height};
}

CanvasPanelLayout CCanvasPanel::ComputeLayout(int width, int height) const {
    // Starts as 0 x 0, which the layout takes as "size not known" and answers with a 16:9 preview.
    SizeI canvas{};
    CoreCommand(CMD_GET_CANVAS_SIZE, &canvas);
    return ComputeCanvasPanelLayout(width, height, g_dpiScale / 100.0f, canvas.width, canvas.height);
}

bool CCanvasPanel::Create(WindowHandle mainWindow, CCurtainWindow* curtain) {
    // Must be stored before PanelRect runs, which measures this window.
    mainWindow_ = mainWindow;
    curtain_ = curtain;
    const WindowRect rect = PanelRect();
    // A failure here is the one that makes Create return false; a child that cannot be made does
    // not stop the rest.
    if (!CreateInRect(mainWindow, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &rect, "Canvas Panel", 0)) return false;
    const CanvasPanelLayout layout = ComputeLayout(rect.right - rect.left, rect.bottom - rect.top);

    if (preview_.CreateInRect(window_, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &layout.preview, "Scene Preview", 0))
        preview_.Show(true);
    // The label is created from a position and a size, so the layout's edges are turned into
    // differences.
    const Bounds statsBounds{layout.statistics.left, layout.statistics.top,
                             layout.statistics.right - layout.statistics.left,
                             layout.statistics.bottom - layout.statistics.top};
    if (statistics_.Create(window_, statsBounds)) {
        // Clicks go through to the panel, which toggles the averages.
        statistics_.SetHitTransparent(true);
        statistics_.Show(true);
    }
    // Fills the line at once; the first tick comes a second later.
    RefreshStatistics();
    statisticsTimer_ = pui::GetUiTimers().Set(kTickMs, [this] { RefreshStatistics(); });

    quickAdjust_.CreateButton(window_, layout.quickAdjust);
    goLive_.CreateButton(window_, layout.goLive);
    snapshot_.CreateButton(window_, layout.snapshot);
    mute_.CreateButton(window_, layout.mute);
    record_.CreateButton(window_, layout.record);
    chat_.CreateButton(window_, layout.chat);
    chat_.Menu().AddHeader("Chat notifications");
    // The menu's commands name the panel's own window as their target and are handled in OnCommand
    // beside the button clicks.
    chat_.Menu().AddItem("Edit", "IDI_MENU_EDIT", kCmdEditNotifier, window_);
    chat_.Menu().AddItem("Properties", "IDI_MENU_SETTS", kCmdNotifierSettings, window_);
    if (layout.chatHidden) chat_.Show(false);
    Show(true);
    return true;
}

void CCanvasPanel::PlaceChildren(const CanvasPanelLayout& layout) {
    preview_.SetWindowRect(layout.preview);
    preview_.ResizeRenderers(layout.preview.right - layout.preview.left, layout.preview.bottom - layout.preview.top);
    goLive_.SetWindowRect(layout.goLive);
    snapshot_.SetWindowRect(layout.snapshot);
    mute_.SetWindowRect(layout.mute);
    record_.SetWindowRect(layout.record);
    chat_.SetWindowRect(layout.chat);
    statistics_.SetWindowRect(layout.statistics);
    quickAdjust_.SetWindowRect(layout.quickAdjust);
}

void CCanvasPanel::Layout() {
    // Lets the main window ask for a layout before Create has made the panel.
    if (window_ == pui::kNoWindow) return;
    const WindowRect rect = PanelRect();
    SetWindowRect(rect);
    PlaceChildren(ComputeLayout(rect.right - rect.left, rect.bottom - rect.top));
    Redraw();
}

void CCanvasPanel::Dismiss() {
    // The window is made on first use, so there may be nothing to hide. Hiding keeps it for the
    // next ToggleQuickAdjust.
    if (adjust_.Handle() != pui::kNoWindow) adjust_.Show(false);
}

void CCanvasPanel::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    // The buttons are children: they paint over this afterwards by themselves.
    if (paint.IsValid()) DrawDotFade(paint.Painter(), paint.Width(), paint.Height());
}

bool CCanvasPanel::OnLButtonDown(WindowHandle, bool, int x, int y, uint32_t) {
    // The right and bottom edges are outside the label: one at x = 36 with width 250 takes clicks
    // from 36 to 285. Clicks elsewhere are reported as not handled.
    const Bounds label = statistics_.GetBoundsInParent();
    if (statistics_.Handle() == pui::kNoWindow || x < label.x || y < label.y || x >= label.x + label.width ||
        y >= label.y + label.height)
        return false;
    averages_ = !averages_;
    // Shows the other kind of figures right away instead of at the next tick.
    RefreshStatistics();
    return true;
}

void CCanvasPanel::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    if (window != window_) return;
    switch (id) {
    case kCmdGoLive: GoLive(); break;
    case kCmdMute: ToggleMute(); break;
    case kCmdSnapshot: TakeSnapshot(); break;
    case kCmdRecord: ToggleRecording(); break;
    case kCmdChat: chat_.ShowMenu(kMenuCornerAboveRight); break;
    case kCmdNotifierSettings: EditTipNotifications(); break;
    case kCmdEditNotifier: EditNotifier(); break;
    case kCmdCloseNotifier: CloseNotifier(); break;
    case kCmdNotifierImage: ChooseNotifierImage(); break;
    case kCmdQuickAdjust: ToggleQuickAdjust(); break;
    default: break;
    }
}

LResult CCanvasPanel::OnMessage(WindowHandle, uint32_t message, WParam, LParam lParam) {
    if (message == WM_FRAME_MOVED || message == WM_FRAME_RESIZED) {
        // lParam carries a pointer that is read during this call and not kept, so the sender has
        // to keep the geometry alive until the call returns.
        ApplyNotifierFrame(message, reinterpret_cast<const FrameGeometry*>(lParam));
        return 0;
    }
    if (message != WM_SCENE_ACTIVATED) return 0;
    // Another scene is active now, so sliders that were already made have to read their values
    // again.
    if (adjust_.Handle() != pui::kNoWindow) adjust_.RefreshSliders();
    return 1;
}

void CCanvasPanel::ToggleQuickAdjust() {
    if (adjust_.Handle() != pui::kNoWindow) {
        adjust_.Show(!pui::IsWindowVisible(adjust_.Handle()));
        return;
    }
    const auto button = pui::GetWindowBounds(quickAdjust_.Handle());
    if (!button) return;
    // The button's bounds are relative to the panel, while the quick-adjust window is placed in
    // screen coordinates.
    const auto corner = pui::ClientToScreen(window_, {button->x + button->width, button->y + button->height});
    if (!corner || !adjust_.CreateDialogWindow() || !adjust_.Init()) return;
    const double s = g_dpiScale / 100.0;
    const int width = static_cast<int>(kQuickAdjustWidth * s);
    // The right edges of window and button line up, and the gap below the button is 8 units, 12
    // pixels at 150%.
    pui::SetWindowBounds(adjust_.Handle(), {corner->x - width, corner->y + static_cast<int>(8 * s), width,
                                            adjust_.FilledHeight()});
    // Also keeps the window inside the work area and places its close button.
    adjust_.SetSize(width, adjust_.FilledHeight(), false);
    adjust_.Show(true);
}

void CCanvasPanel::GoLive() {
    // Preset to 0, so a request that is not answered counts as "not streaming".
    uint8_t streaming = 0;
    CoreCommand(CMD_IS_STREAMING, &streaming);
    if (streaming) {
        CoreAction(ACTION_STOP_STREAMS);
        StopLiveTimer();
        ShowClosing();
        return;
    }
    CoreAction(ACTION_START_STREAMS);
    // The start can be refused. Without this question the button would show a running broadcast
    // and the timer would tick for nothing.
    uint8_t starting = 0;
    CoreAction(ACTION_IS_STARTING_STREAMS, &starting);
    if (!starting) return;
    // A second click while the streams are still starting comes through here again; a new timer
    // would overwrite the id of the first, which could then no longer be killed.
    if (liveTimer_ == 0) liveTimer_ = pui::GetUiTimers().Set(kTickMs, [this] { OnLiveTick(); });
    SetIcon(goLive_, "IDI_STREAM_ON");
}

// Tells three cases apart: streaming shows the time, not yet streaming but with active or starting
// streams waits for the next tick, and none of these means the broadcast has ended or never came
// up, so the timer stops.
void CCanvasPanel::OnLiveTick() {
    uint8_t streaming = 0;
    CoreCommand(CMD_IS_STREAMING, &streaming);
    if (!streaming) {
        int32_t active = 0;
        CoreCommand(CMD_COUNT_ACTIVE_STREAMS, &active);
        uint8_t starting = 0;
        CoreAction(ACTION_IS_STARTING_STREAMS, &starting);
        if (active != 0 || starting) return;
        StopLiveTimer();
        ShowClosing();
        return;
    }
    int64_t seconds = 0;
    CoreCommand(CMD_GET_STREAM_TIME, &seconds);
    goLive_.SetText(FormatLiveTime(seconds));
    goLive_.Redraw();
}

void CCanvasPanel::ShowClosing() {
    // Blocks a new start while the old broadcast winds down; ResetGoLive enables the button again.
    pui::EnableWindow(goLive_.Handle(), false);
    goLive_.SetText("Closing");
    goLive_.Redraw();
}

// Clearing the id makes repeated calls harmless and lets GoLive set a new timer. OnLiveTick calls
// this from inside the timer's own callback, so Kill has to allow that.
void CCanvasPanel::StopLiveTimer() {
    if (liveTimer_ != 0) pui::GetUiTimers().Kill(liveTimer_);
    liveTimer_ = 0;
}

void CCanvasPanel::ResetGoLive() {
    StopLiveTimer();
    goLive_.SetText("");
    goLive_.Redraw();
    SetIcon(goLive_, "IDI_GO_LIVE");
    pui::EnableWindow(goLive_.Handle(), true);
    goLive_.Redraw();
}

void CCanvasPanel::ToggleMute() {
    // SetCtrlProbe may have stored an empty function, and calling one throws; empty counts as Ctrl
    // not held.
    if (ctrlHeld_ && ctrlHeld_()) {
        // The active scene's speaker monitor; the mute icon does not show it.
        int32_t flag = CoreCommand(CMD_GET_SCENE_MONITOR) ? 0 : 1;
        CoreCommand(CMD_SET_SCENE_MONITOR, &flag);
        return;
    }
    int32_t flag = CoreCommand(CMD_GET_GLOBAL_MUTE) ? 0 : 1;
    CoreCommand(CMD_SET_GLOBAL_MUTE, &flag);
    // Asks the core again instead of using `flag`, so the icon stays right if the change was not
    // made.
    SetIcon(mute_, CoreCommand(CMD_GET_GLOBAL_MUTE) ? "IDI_MAIN_MUTED" : "IDI_MAIN_MUTE");
}

void CCanvasPanel::TakeSnapshot() {
    SetIcon(snapshot_, "IDI_MAIN_SNAPSHOT_ON");
    // Holding Ctrl takes the snapshot without raising the curtain.
    const bool withCurtain = !(ctrlHeld_ && ctrlHeld_());
    if (withCurtain && curtain_) curtain_->Show(true);
    CoreAction(ACTION_TAKE_SNAPSHOT);
    if (curtain_) curtain_->Show(false);
    SetIcon(snapshot_, "IDI_MAIN_SNAPSHOT");
}

void CCanvasPanel::ToggleRecording() {
    // Read before the change: it decides both the new value and whether a recorder is now closing.
    const bool was = CoreCommand(CMD_IS_RECORDING) != 0;
    int32_t flag = was ? 0 : 1;
    CoreCommand(CMD_SET_RECORDING, &flag);
    // A stopped recorder is closing its file: no new recording until it is gone.
    if (was) pui::EnableWindow(record_.Handle(), false);
    SetIcon(record_, CoreCommand(CMD_IS_RECORDING) ? "IDI_MAIN_RECORD_ON" : "IDI_MAIN_RECORD");
}

// Undoes the disabling in ToggleRecording. OnChannelStateChanged calls it once the recorder's
// channel has closed while the broadcast goes on.
void CCanvasPanel::RefreshRecordButton() {
    pui::EnableWindow(record_.Handle(), true);
    record_.Redraw();
    SetIcon(record_, "IDI_MAIN_RECORD");
}

void CCanvasPanel::RefreshStatistics() {
    // Both figures use the same mode, so the line never mixes averages with momentary values.
    const uint64_t memory = GetProcessMemory(averages_);
    const float cpu = GetCpuLoad(averages_);
    const std::string text = FormatStatistics(cpu, memory, averages_);
    statistics_.SetTextFromPtr(text.c_str());
}

}  // namespace ui
