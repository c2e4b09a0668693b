#pragma once
// The vertical bar of the main window between the scene bar and the canvas panel: "Media Layers"
// above "Audio Mixer", a splitter between them, a roll button on its right edge that collapses
// and expands the whole bar, and the add-source menu that the media group's add button opens.
// Each menu entry runs one flow: it gathers the new source's record, sends one add action to
// the core, rebuilds the lists and selects the new layer. The flows that need a dialog open it
// through DialogFlows. UI thread only.
#include <functional>
#include <string>
#include <vector>

#include "base/plugin_source_entry.h"
#include "base/source_desc.h"
#include "view/context_menu.h"
#include "view/mainwindow/layer_frame.h"
#include "view/mainwindow/layers_group.h"
#include "view/roll_bar.h"
#include "view/window.h"
#include "view/windows_separator.h"

namespace ui {

inline constexpr int kCmdRollBar = 36916;
inline constexpr int kCmdMediaGroup = 36922;
inline constexpr int kCmdAudioGroup = 36923;
inline constexpr int kCmdAddWebcam = 36925;
inline constexpr int kCmdAddScreen = 36926;
inline constexpr int kCmdAddMicrophone = 36927;
inline constexpr int kCmdAddImage = 36928;
inline constexpr int kCmdAddVideo = 36929;
inline constexpr int kCmdAddSlideshow = 36930;
inline constexpr int kCmdAddPlaylist = 36931;
inline constexpr int kCmdAddText = 36932;
inline constexpr int kCmdSplitter = 36975;
inline constexpr int kCmdAddIpCamera = 37008;
inline constexpr int kCmdAddBrowser = 37009;
inline constexpr int kCmdAddWindow = 37012;
inline constexpr int kCmdAddSystemAudio = 37020;
inline constexpr int kCmdFirstPlugin = 0xB000;

class CScenePreview;

class CLayerBar : public CWindow {
public:
    // A flow that needs a dialog or a file chooser, by its command id.
    using DialogFlow = std::function<void(int commandId)>;

    CLayerBar();
    ~CLayerBar() override;

    // The bar in the main window, its groups, splitter, roll button and menu, shown; false when
    // the bar window could not be made.
    bool Create(WindowHandle mainWindow);
    // The scene bar and scene preview the lists report to (kNoWindow / null while not built).
    void SetNeighbours(WindowHandle sceneBar, CScenePreview* preview);
    // Runs the dialog flows (webcam, screen choice, window, microphone, files, browser, IP
    // camera); without one those entries do nothing but tell the scene bar. The screen entry
    // calls it only when more than one monitor is on offer (capture_targets.h).
    void SetDialogFlow(DialogFlow flow) { dialogFlow_ = std::move(flow); }

    void RefreshLists();
    // Grows the audio group (never shrinks it) so its rows fit, unless they would take 75 % of
    // the room below the media group's top or more.
    void FitAudioSection();
    void UpdateAddMenu();
    // One step of the roll animation; true while another is needed.
    bool SlideStep();
    void ToggleCollapsed();
    // Text, system audio and plug-in sources: the flows without a dialog.
    void AddText();
    void AddSystemAudio();
    void AddPluginSource(size_t index);
    // Media list: clear, rebuild, select the id.
    void RebuildAndSelect(const std::string& id);

    bool IsCollapsed() const { return collapsed_; }
    CLayersGroup& MediaGroup() { return mediaGroup_; }
    CLayersGroup& AudioGroup() { return audioGroup_; }
    CWindowsSepearator& Splitter() { return splitter_; }
    CRollBar& RollButton() { return rollButton_; }
    CContextMenu& AddMenu() { return addMenu_; }
    CFrameMap& Frames() { return frames_; }
    const std::vector<PluginSourceEntry>& PluginEntries() const { return plugins_; }

    void OnPaint(WindowHandle window) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnTimer(WindowHandle window, uintptr_t timerId) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

private:
    void BuildMenu();
    void SetMenuItemDisabled(int commandId, bool disabled);
    void AddScreen();
    void PostToSceneBar() const;

    bool collapsed_ = false;
    CFrameMap frames_;  // before the groups: their rows hide their frames as they go
    CRollBar rollButton_;
    CLayersGroup mediaGroup_;
    CLayersGroup audioGroup_;
    CWindowsSepearator splitter_;
    CContextMenu addMenu_;
    std::vector<PluginSourceEntry> plugins_;
    WindowHandle mainWindow_ = platform::ui::kNoWindow;
    WindowHandle sceneBar_ = platform::ui::kNoWindow;
    DialogFlow dialogFlow_;
};

}  // namespace ui
