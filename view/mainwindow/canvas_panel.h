#pragma once
// The panel right of the scene and layer bars: the scene preview and, around it, the controls of
// the whole production: the round go-live button with the running broadcast time, snapshot, mute
// and record, the chat-notification button with its menu, the quick-adjust button, and a line
// with the program's CPU load and memory. Everything it does to the production goes to the core
// as actions and commands; a request the core does not answer (0) leaves the buttons as they are.
// Its two timers are the windowless UI timers (the live timer only while a broadcast starts or
// runs, the statistics timer from creation on). UI thread only.
#include <functional>
#include <string>

#include "view/button.h"
#include "view/dialogs/wnd_adjust.h"
#include "view/label.h"
#include "view/mainwindow/canvas_panel_layout.h"
#include "view/mainwindow/notify_frame.h"
#include "view/mainwindow/scene_preview.h"
#include "view/round_button.h"
#include "view/window.h"

namespace ui {

class CCurtainWindow;

// Commands of the canvas panel.
inline constexpr int kCmdGoLive = 36935;
inline constexpr int kCmdMute = 36966;
inline constexpr int kCmdChat = 36967;
inline constexpr int kCmdSnapshot = 36968;
inline constexpr int kCmdRecord = 36969;
inline constexpr int kCmdEditNotifier = 36971;
inline constexpr int kCmdNotifierSettings = 36972;
inline constexpr int kCmdCloseNotifier = 36973;
inline constexpr int kCmdNotifierImage = 36974;
inline constexpr int kCmdQuickAdjust = 36984;

// "HH:MM:SS" of a broadcast time in seconds, hours as many digits as they take.
std::string FormatLiveTime(int64_t seconds);
// "CPU: 12.50% | RAM: 300 MiB", each figure with a "~" before its name for running averages.
std::string FormatStatistics(float cpuPercent, uint64_t memoryBytes, bool averages);

class CCanvasPanel : public CWindow {
public:
    static constexpr uint32_t kTickMs = 1000;

    CCanvasPanel();
    ~CCanvasPanel() override;

    // Builds the panel in the main window and everything in it; false when the panel's window
    // cannot be made. The curtain is the main window's, shown while a snapshot is taken.
    bool Create(WindowHandle mainWindow, CCurtainWindow* curtain);
    // Places the panel and everything in it again (the main window's size or the layer bar's
    // width changed); the chat button keeps its visibility.
    void Layout();
    // Enables the record button again with its idle icon (the recorder is gone).
    void RefreshRecordButton();
    // Every broadcast ended: the live timer stops and the go-live button is idle again.
    void ResetGoLive();
    // The quick-adjust window hides.
    void Dismiss() override;

    // The layer bar's state decides where the panel starts; expanded until the bar reports.
    void SetLayerBarCollapsed(bool collapsed) { layerBarCollapsed_ = collapsed; }
    // Whether Ctrl is held while a command runs; the keyboard's state unless replaced (tests).
    void SetCtrlProbe(std::function<bool()> probe) { ctrlHeld_ = std::move(probe); }

    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

    // Runs every second while a broadcast starts or runs.
    void OnLiveTick();
    // Runs every second: the statistics line.
    void RefreshStatistics();

    CScenePreview& Preview() { return preview_; }
    CRoundButton& GoLiveButton() { return goLive_; }
    CButton& SnapshotButton() { return snapshot_; }
    CButton& MuteButton() { return mute_; }
    CButton& RecordButton() { return record_; }
    CButton& ChatButton() { return chat_; }
    CButton& QuickAdjustButton() { return quickAdjust_; }
    CLabel& StatisticsLabel() { return statistics_; }
    // Made on the first click of the quick-adjust button.
    CWndAdjust& QuickAdjustWindow() { return adjust_; }
    // Made on the first "Edit" of the chat menu, then shown and hidden.
    CNotifyFrame& NotifierFrame() { return notifier_; }
    bool IsLiveTimerRunning() const { return liveTimer_ != 0; }
    bool ShowsAverages() const { return averages_; }

private:
    WindowRect PanelRect() const;
    CanvasPanelLayout ComputeLayout(int width, int height) const;
    void PlaceChildren(const CanvasPanelLayout& layout);
    void GoLive();
    void ToggleMute();
    void TakeSnapshot();
    void ToggleRecording();
    void StopLiveTimer();
    void ShowClosing();
    // Makes the quick-adjust window under its button on the first call, then shows or hides it.
    void ToggleQuickAdjust();
    // The notifier frame over the preview on the notifier's area, with the notification preview.
    void EditNotifier();
    void CloseNotifier();
    // The notifier frame's picture button: the chosen file becomes the notifications' picture.
    void ChooseNotifierImage();
    // A move or resize of the notifier frame stored as the notifier's area in canvas pixels.
    void ApplyNotifierFrame(uint32_t message, const FrameGeometry* geometry);

    CScenePreview preview_;
    CNotifyFrame notifier_;  // after the preview: its windows are the preview's children
    CRoundButton goLive_;
    CButton snapshot_;
    CButton mute_;
    CButton record_;
    CButton chat_;
    CButton quickAdjust_;
    CLabel statistics_;
    CWndAdjust adjust_;
    bool averages_ = false;
    bool layerBarCollapsed_ = false;
    WindowHandle mainWindow_ = platform::ui::kNoWindow;
    CCurtainWindow* curtain_ = nullptr;
    uintptr_t liveTimer_ = 0;
    uintptr_t statisticsTimer_ = 0;
    std::function<bool()> ctrlHeld_;
};

}  // namespace ui
