/*
 * Builds the bar's child windows and add menu, then turns the commands that come back from them
 * into requests to the core. OnCommand picks a flow; the flow fills a SourceDesc or hands over to
 * dialogFlow_, and the lists are read again after a direct add. Changes that concern the scene bar
 * are posted to it, and WM_LAYERS_CHANGED arriving here refreshes both lists and is passed on.
 * Sizes come from the theme, so Create needs theme_ to be set. After Create, FitAudioSection moves
 * the groups and splitter, while SlideStep changes the width of the bar itself.
 */
#include "view/mainwindow/layer_bar.h"

#include <QCursor>
#include <algorithm>
#include <cmath>

#include "base/fit_inside.h"
#include "base/logfile.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/text_scale.h"
#include "platform/gfx/text.h"
#include "platform/ui/message_box.h"
#include "view/dialogs/add_mike_dialog.h"
#include "view/dialogs/capture_targets.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kBackgroundColorId = 36;
constexpr int kRollColorId = 10;
constexpr int kMenuColorId = 60;
constexpr int kLeftSizeId = 86;
constexpr int kTitleHeightSizeId = 76;
constexpr int kTopBarHeightSizeId = 79;
constexpr int kExpandedWidthSizeId = 90;
constexpr int kCollapsedWidthSizeId = 91;
constexpr int kTitleStripSizeId = 94;
constexpr int kMediaMaxHeightSizeId = 97;
constexpr uintptr_t kSlideTimer = 1;
constexpr int kAudioRowHeight = 88;
constexpr int kAudioRowGap = 8;

// g_dpiScale is a percentage. Multiplying before dividing keeps the fraction: 8 at 125 gives 10,
// where dividing first would give 8.
int Scaled(int design) { return design * g_dpiScale / 100; }

struct MenuRow {
    const char* text;
    const char* icon;
    int command;  // kMenuHeaderRow, kMenuSeparatorRow or a command id
};

// The rows appear in this order; BuildMenu adds the plug-in entries below them.
constexpr MenuRow kMenuRows[] = {
    {"CAPTURE", "", kMenuHeaderRow},
    {"Web Camera", "IDI_ADD_WEBCAM", kCmdAddWebcam},
    {"IP Camera", "IDI_ADD_IPCAM", kCmdAddIpCamera},
    {"Browser", "IDI_ADD_BROWSER", kCmdAddBrowser},
    {"Share Screen", "IDI_ADD_SCREEN", kCmdAddScreen},
    {"Share Window", "IDI_ADD_WINDOW", kCmdAddWindow},
    {"Microphone", "IDI_ADD_MIKE", kCmdAddMicrophone},
    {"System audio", "IDI_ADD_SYSAUDIO", kCmdAddSystemAudio},
    {"", "", kMenuSeparatorRow},
    {"MEDIA", "", kMenuHeaderRow},
    {"Image", "IDI_ADD_IMAGE", kCmdAddImage},
    {"Video", "IDI_ADD_VIDEO", kCmdAddVideo},
    {"Slideshow", "IDI_ADD_SLIDES", kCmdAddSlideshow},
    {"Playlist", "IDI_ADD_PLAYLIST", kCmdAddPlaylist},
    {"Text", "IDI_ADD_TEXT", kCmdAddText},
};

// The flows after which the scene bar is told, whether or not anything was added.
bool TellsSceneBar(int id) {
    switch (id) {
    case kCmdAddWebcam:
    case kCmdAddScreen:
    case kCmdAddWindow:
    case kCmdAddImage:
    case kCmdAddVideo:
    case kCmdAddSlideshow:
    case kCmdAddText:
    case kCmdAddIpCamera:
    case kCmdAddBrowser:
        return true;
    default:
        // Plug-in entries take the ids from kCmdFirstPlugin to the top of the 16-bit range, above
        // all the fixed command ids. Microphone and system audio fall through to here and give
        // false.
        return id >= kCmdFirstPlugin && id <= 0xFFFF;
    }
}

std::vector<SourceDesc> SceneSources(uint32_t code) {
    std::vector<SourceDesc> sources;
    // The core writes into the vector through the pointer; if it adds nothing, the caller gets an
    // empty list.
    CoreCommand(code, &sources);
    return sources;
}

}  // namespace

CLayerBar::CLayerBar()
    : rollButton_(kCmdRollBar),
      mediaGroup_(kCmdMediaGroup, kMediaList, true),
      audioGroup_(kCmdAudioGroup, kAudioList, false),
      splitter_(kCmdSplitter) {
    backgroundColorId_ = kBackgroundColorId;
    // Same colour as the background, so a highlight does not change the look of the bar.
    highlightColorId_ = kBackgroundColorId;
    mediaGroup_.SetTitle("Media Layers");
    mediaGroup_.SetEmptyHint("This scene has no media sources. Add a layer to get started.");
    audioGroup_.SetTitle("Audio Mixer");
    audioGroup_.SetEmptyHint("This scene has no audio sources.");
    audioGroup_.SetDotFade(true);
    // The list keeps to the bar's own frame map, which is declared before the groups and so is
    // destroyed after them.
    mediaGroup_.List().SetFrameMap(&frames_);
    addMenu_.SetBackgroundColor(kMenuColorId);
}

// Members go in reverse order: plug-in entries, menu, splitter, groups, roll button, then the
// bar's own window.
CLayerBar::~CLayerBar() = default;

bool CLayerBar::Create(WindowHandle mainWindow) {
    mainWindow_ = mainWindow;
    if (!theme_) return false;
    const auto parent = pui::GetClientRect(mainWindow).value_or(pui::Rect{});
    const int x = theme_->GetSize(kLeftSizeId).cx;
    const int y = theme_->GetSize(kTopBarHeightSizeId).cy + theme_->GetSize(kTitleHeightSizeId).cy;
    // The bar reaches from below the top bar and title to the bottom of the parent: a parent 900
    // high with y at 100 gives a height of 800.
    const Bounds bounds{x, y, theme_->GetSize(kExpandedWidthSizeId).cx, parent.height - y};
    // On Windows a static control gets mouse input only with SS_NOTIFY; without it clicks go
    // through to the parent.
    if (!CWindow::Create(mainWindow, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, "", 0)) {
        g_logfile.PrintW("Failed to subclass window");
        return false;
    }

    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const int w = client.width;
    const int h = client.height;
    // The collapsed width serves twice: as the width of the roll button at the right edge and as
    // the left margin of both groups.
    const int m = theme_->GetSize(kCollapsedWidthSizeId).cx;
    rollButton_.SetBackgroundColor(kRollColorId);
    rollButton_.SetIconName("IDI_SLIDE_OFF");
    rollButton_.SetIconPlacement(kIconCentred);
    rollButton_.CreateButton(window_, {w - m, 0, w, h});

    const int reserve = Scaled(200);
    const int maxMedia = theme_->GetSize(kMediaMaxHeightSizeId).cy;
    // In a tall bar the media group leaves the reserve free below it but does not exceed the
    // theme's maximum. With a reserve of 200 and a maximum of 600, a bar 700 high gives 500 and
    // one 900 high gives 600.
    const int mediaHeight = (reserve < h - reserve && h - reserve < maxMedia) ? h - reserve : maxMedia;
    mediaGroup_.CreateButton(window_, {m, 0, w - m, mediaHeight});
    const int splitterBottom = mediaHeight + Scaled(8);
    splitter_.SetBackgroundColor(kBackgroundColorId);
    splitter_.CreateButton(window_, {0, mediaHeight, w - m, splitterBottom});
    audioGroup_.CreateButton(window_, {m, splitterBottom, w - m, h});
    // The splitter needs both group handles, so this has to follow the creation of the two groups.
    splitter_.SetWindows(mediaGroup_.Handle(), audioGroup_.Handle());

    // Menu items are given window_ as their target, so the bar must exist before the menu is
    // filled.
    BuildMenu();
    Show(true);
    return window_ != pui::kNoWindow;
}

void CLayerBar::BuildMenu() {
    for (const MenuRow& row : kMenuRows) {
        if (row.command == kMenuHeaderRow)
            addMenu_.AddHeader(row.text);
        else if (row.command == kMenuSeparatorRow)
            addMenu_.AddSeparator();
        else
            addMenu_.AddItem(row.text, row.icon, row.command, window_);
    }
    // The position in plugins_ decides the command id, and OnCommand subtracts kCmdFirstPlugin to
    // get it back: index 2 is 0xB002. Reordering the vector after the menu is built would make
    // entries add the wrong source.
    CoreCommand(CMD_ENUM_PLUGIN_SOURCES, &plugins_);
    if (!plugins_.empty()) {
        addMenu_.AddSeparator();
        addMenu_.AddHeader("PLUGINS");
        for (size_t i = 0; i < plugins_.size(); ++i)
            addMenu_.AddItem(plugins_[i].name, "IDI_ADD_PLUGIN", kCmdFirstPlugin + static_cast<int>(i), window_);
    }
    // Finds its row by command id, so it has to come after the rows have been added.
    SetMenuItemDisabled(kCmdAddPlaylist, true);
}

void CLayerBar::SetNeighbours(WindowHandle sceneBar, CScenePreview* preview) {
    sceneBar_ = sceneBar;
    mediaGroup_.List().SetNeighbours(sceneBar, preview);
    audioGroup_.List().SetNeighbours(sceneBar, nullptr);
}

void CLayerBar::SetMenuItemDisabled(int commandId, bool disabled) {
    for (size_t i = 0; i < addMenu_.RowCount(); ++i)
        if (addMenu_.Row(i).CommandId() == commandId) addMenu_.Row(i).SetDisabled(disabled);
}

// Run just before the menu pops up. Each entry is set either way, so one that was disabled becomes
// available again once its source is free.
void CLayerBar::UpdateAddMenu() {
    const std::vector<SourceDesc> audio = SceneSources(CMD_LIST_SCENE_AUDIO);
    // The offered monitors already leave out those the scene captures.
    std::vector<SourceDesc> monitors;
    ListMonitors(monitors);
    SetMenuItemDisabled(kCmdAddScreen, monitors.empty());
    SetMenuItemDisabled(kCmdAddMicrophone, CountFreeAudioInputs() == 0);
    // A scene that already has a system audio source is not offered a second one.
    const bool hasSystemAudio = std::any_of(audio.begin(), audio.end(),
                                            [](const SourceDesc& source) { return source.kind == kSourceSystemAudio; });
    SetMenuItemDisabled(kCmdAddSystemAudio, hasSystemAudio);
}

void CLayerBar::RefreshLists() {
    for (CLayersGroup* group : {&mediaGroup_, &audioGroup_}) {
        group->List().ClearSelection();
        group->List().Rebuild();
    }
    // Comes last because it counts the rows of the rebuilt audio list.
    FitAudioSection();
}

// Selecting has to wait for the rebuild, as a newly added layer has no row before it. The audio
// list and its selection are left alone.
void CLayerBar::RebuildAndSelect(const std::string& id) {
    CLayerList& list = mediaGroup_.List();
    list.ClearSelection();
    list.Rebuild();
    list.SelectById(id);
}

void CLayerBar::FitAudioSection() {
    const auto bar = pui::GetWindowBounds(window_);
    const auto splitter = pui::GetWindowBounds(splitter_.Handle());
    const auto audio = pui::GetWindowBounds(audioGroup_.Handle());
    const auto media = pui::GetWindowBounds(mediaGroup_.Handle());
    // If any of the windows is missing there is nothing to measure against, and the layout stays
    // as it is.
    if (!bar || !splitter || !audio || !media || !theme_) return;
    // The groups lie in the bar's client area, so the bar's bottom there is its height.
    const int barBottom = bar->height;
    const int room = barBottom - media->y;
    const int gripHeight = splitter->height;
    // With 800 of room and a grip of 8, the audio group must need less than 594 to be resized.
    const int limit = static_cast<int>((room - gripHeight) * 0.75);
    int need = theme_->GetSize(kTitleStripSizeId).cy;
    // At 100 percent each row takes 96, gap included; with a title strip of 40, three rows need
    // 328.
    for (size_t i = 0; i < audioGroup_.List().Rows().size(); ++i) need += Scaled(kAudioRowGap) + Scaled(kAudioRowHeight);
    if (need >= limit || audio->height >= need) return;
    // The audio group is anchored to the bottom and the media group gives up the height. With the
    // bar at 800, a grip of 8 and a need of 328, top is 464: media ends there, the splitter takes
    // 464 to 472 and audio 472 to 800.
    const int top = barBottom - gripHeight - need;
    mediaGroup_.SetWindowRect({media->x, media->y, media->x + media->width, top});
    splitter_.SetWindowRect({splitter->x, top, splitter->x + splitter->width, top + gripHeight});
    audioGroup_.SetWindowRect({audio->x, top + gripHeight, audio->x + audio->width, barBottom});
    pui::InvalidateWindow(audioGroup_.Handle());
}

bool CLayerBar::SlideStep() {
    auto bounds = pui::GetWindowBounds(window_).value_or(pui::Rect{});
    const int expanded = theme_ ? theme_->GetSize(kExpandedWidthSizeId).cx : 0;
    const int collapsedWidth = theme_ ? theme_->GetSize(kCollapsedWidthSizeId).cx : 0;
    const int step = Scaled(20);
    const int w = bounds.width;
    // collapsed_ holds the state the slide started from and flips only on the last step, so it
    // also tells the direction while the bar is moving.
    if (collapsed_) {
        if (w < expanded) {
            // The last step is cut to fit: from 290 with a step of 20 and a full width of 300, the
            // bar stops at 300 and the slide ends.
            bounds.width = std::min(expanded, w + step);
            pui::SetWindowBounds(window_, bounds);
            if (w + step < expanded) return true;
        }
        collapsed_ = false;
        return false;
    }
    if (w > Scaled(8)) {
        // Narrowing stops at the collapsed width: from 20 with a step of 20 and a collapsed width
        // of 12, the bar becomes 12 and the slide ends.
        bounds.width = std::max(collapsedWidth, w - step);
        pui::SetWindowBounds(window_, bounds);
        if (w - step > collapsedWidth) return true;
    }
    collapsed_ = true;
    return false;
}

void CLayerBar::ToggleCollapsed() {
    // The button is placed against the right edge only after the slide, so it is hidden while that
    // edge moves.
    rollButton_.Show(false);
    // Each step is painted before the next, so the slide is seen.
    while (SlideStep()) pui::UpdateWindow(mainWindow_);
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const int m = theme_ ? theme_->GetSize(kCollapsedWidthSizeId).cx : 0;
    // Placed from the new client width: 288 to 300 in a bar 300 wide with a button of 12. Once
    // collapsed to 12, the button covers the whole bar and can be clicked to open it again.
    rollButton_.SetWindowRect({client.width - m, 0, client.width, client.height});
    rollButton_.SetIconName(collapsed_ ? "IDI_SLIDE_ON" : "IDI_SLIDE_OFF");
    rollButton_.SetIconPlacement(kIconCentred);
    pui::InvalidateWindow(rollButton_.Handle());
    rollButton_.Show(true);
    // Posted, so the canvas panel is laid out after this handler is done. The last argument is 1
    // for an expanded bar and 0 for a collapsed one.
    if (mainWindow_ != pui::kNoWindow) pui::PostMessage(mainWindow_, WM_LAYOUT_CANVAS_PANEL, 0, collapsed_ ? 0 : 1);
}

void CLayerBar::AddText() {
    SourceDesc record;
    record.name = "Click here";
    record.text = "Click here to edit text";
    record.format.face = "Segoe UI";
    record.format.clr = 0xFAFAFA;
    record.format.size = 24;
    record.format.strokeColor = 0xFF7575;
    record.format.strokeWidth = 12;
    record.format.scrollValue = 10;
    // Starts at zero, so an unanswered request leaves a defined size.
    SizeI canvas{};
    CoreCommand(CMD_GET_CANVAS_SIZE, &canvas);

    platform::gfx::TextStyle style;
    style.family = record.format.face;
    // Measured at the size the canvas draws it, so the whole text fits its box.
    style.size = static_cast<float>(record.format.size) * kTextPixelsPerSize;
    // format.flags holds one style per bit: 1 bold, 2 italic, 4 underline, 8 strikethrough.
    style.bold = record.format.flags & 1;
    style.italic = record.format.flags & 2;
    style.underline = record.format.flags & 4;
    style.strikethrough = record.format.flags & 8;
    // The wrapping width leaves a margin of 16 on each side, matching the x set below: a canvas of
    // 1920 gives 1888 at 100 percent.
    const auto extent = platform::gfx::MeasureText(record.text, static_cast<float>(canvas.width - Scaled(32)), style);
    // Rounded up: a box a fraction narrower than the line wraps its last word out of sight.
    record.width = static_cast<int32_t>(std::ceil(extent.width));
    record.height = static_cast<int32_t>(std::ceil(extent.height));
    record.x = Scaled(16);
    // Puts the box near the bottom left: canvas height 1080 and text height 40 give 1024 at 100
    // percent. A canvas too low for the text gives 0 rather than a negative position.
    record.y = std::max(0, canvas.height - Scaled(16) - record.height);

    CoreAction(ACTION_ADD_TEXT, &record);
    mediaGroup_.List().ClearSelection();
    mediaGroup_.List().Rebuild();
}

void CLayerBar::AddSystemAudio() {
    SourceDesc record;
    record.kind = kSourceSystemAudio;
    record.name = "System Audio";
    CoreAction(ACTION_ADD_AUDIO_INPUT, &record);
    audioGroup_.List().ClearSelection();
    audioGroup_.List().Rebuild();
    // Needs the rebuilt list, as the new row is what may call for more height.
    FitAudioSection();
}

void CLayerBar::AddPluginSource(size_t index) {
    // OnCommand lets through any id up to 0xFFFF, so the index can lie beyond the entries that
    // were loaded.
    if (index >= plugins_.size()) return;
    SourceDesc record;
    record.name = plugins_[index].name;
    record.kind = plugins_[index].kind;
    record.properties["external_id"] = {plugins_[index].id};
    CoreAction(ACTION_ADD_PLUGIN_SOURCE, &record);
    RefreshLists();
    // record.id is not set here; the selection relies on the core filling it in through the
    // pointer during the action.
    mediaGroup_.List().SelectById(record.id);
}

void CLayerBar::AddScreen() {
    // Three outcomes: none left gives a message, exactly one is added without asking, and more
    // than one goes to the dialog.
    const size_t offered = OfferedMonitors().size();
    if (offered == 0) {
        pui::MessageBox(pui::kNoWindow, "All available montitors are already added to the scene.", "Kestrava",
                        pui::MB_ICONINFORMATION);
        return;
    }
    if (offered > 1) {
        if (dialogFlow_) dialogFlow_(kCmdAddScreen);
        return;
    }
    SourceDesc record = GetFreeMonitor();
    // The monitor is looked up again after the count, so it may be gone by now; a zero handle
    // means there is nothing to add.
    if (record.handle == 0) return;
    CoreAction(ACTION_ADD_MONITOR, &record);
    RebuildAndSelect(record.id);
}

void CLayerBar::OnCommand(WindowHandle, int id, WindowHandle, int notifyCode) {
    // Cases that return skip the scene bar; cases that break go on to the check at the end. A new
    // entry that should notify the scene bar must both break here and be listed in TellsSceneBar.
    switch (id) {
    case kCmdMediaGroup:
        if (notifyCode == 1) {
            const QPoint cursor = QCursor::pos();
            // Must precede Popup, so the menu opens with entries that match the current scene and
            // devices.
            UpdateAddMenu();
            addMenu_.Popup(cursor.x(), cursor.y());
        }
        return;
    case kCmdRollBar:
        ToggleCollapsed();
        return;
    case kCmdAddSystemAudio:
        AddSystemAudio();
        return;
    case kCmdAddMicrophone:
        if (dialogFlow_) dialogFlow_(id);
        return;
    case kCmdAddText:
        AddText();
        break;
    case kCmdAddScreen:
        AddScreen();
        break;
    case kCmdAddWebcam:
    case kCmdAddWindow:
    case kCmdAddImage:
    case kCmdAddVideo:
    case kCmdAddSlideshow:
    case kCmdAddIpCamera:
    case kCmdAddBrowser:
        if (dialogFlow_) dialogFlow_(id);
        break;
    default:
        if (id >= kCmdFirstPlugin && id <= 0xFFFF) AddPluginSource(static_cast<size_t>(id - kCmdFirstPlugin));
        break;
    }
    if (TellsSceneBar(id)) PostToSceneBar();
}

void CLayerBar::PostToSceneBar() const {
    // Posted rather than sent, so the scene bar reacts after the current handler is done. Does
    // nothing until SetNeighbours has supplied a window.
    if (sceneBar_ != pui::kNoWindow) pui::PostMessage(sceneBar_, WM_LAYERS_CHANGED, 0, 0);
}

LResult CLayerBar::OnMessage(WindowHandle, uint32_t message, WParam, LParam) {
    // Returns 0 for messages not handled here and 1 for the one that is.
    if (message != WM_LAYERS_CHANGED) return 0;
    RefreshLists();
    PostToSceneBar();
    return 1;
}

void CLayerBar::OnTimer(WindowHandle window, uintptr_t timerId) {
    if (timerId == kSlideTimer && !SlideStep()) pui::KillTimer(window, kSlideTimer);
}

void CLayerBar::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (paint.IsValid()) DrawDotFade(paint.Painter(), paint.Width(), paint.Height());
}

void CLayerBar::OnMouseMove(WindowHandle, int, int, uint32_t) { callDefault_ = false; }

}  // namespace ui
