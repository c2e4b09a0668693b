#include "view/mainwindow/app_wnd.h"

#include <memory>

#include "base/address_settings.h"
#include "base/logfile.h"
#include "base/protocol/private_messages.h"
#include "base/system_helpers.h"
#include "platform/sys/resources.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window_icon.h"
#include "project/project.h"
#include "project/scene.h"
#include "view/dialogs/dlg_effects.h"
#include "view/dialogs/dlg_streams.h"
#include "view/draw.h"
#include "view/edit_project_name.h"
#include "view/mainwindow/add_source_flows.h"
#include "view/mainwindow/channel_events.h"
#include "view/mainwindow/main_window_placement.h"
#include "view/mainwindow/mini_window_layout.h"
#include "view/mainwindow/update_offer.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr uint32_t kActionQuit = 1;             // ACTION_QUIT
constexpr uint32_t kCmdGetProject = 1;          // CMD_GET_PROJECT
constexpr uint32_t kCmdConfirmSaveChanges = 5;  // CMD_CONFIRM_SAVE_CHANGES
constexpr uint32_t kCmdIsStreaming = 42;        // CMD_IS_STREAMING
constexpr uint32_t kActionStreamEvent = 21;     // ACTION_STREAM_EVENT
constexpr uint32_t kCmdStopChannel = 49;        // CMD_STOP_CHANNEL
constexpr int kMainWindowSizeId = 75;
constexpr uint32_t kAltDown = 0x2000;  // the key flags' Alt bit
constexpr char kStreamingQuestion[] =
    "Streaming is in progress.\nAre you sure you want to stop the stream and exit Kestrava?";

}  // namespace

// The resize-border widths stay zero: the window is frameless and its whole area is client
// area, and on X11 a frameless window has no system border to adjust for.
CAppWnd::CAppWnd()
    : retries_([](int32_t channel) {
          if (g_view) g_view->DoCommand(kCmdStopChannel, &channel);
      }) {}

CAppWnd::~CAppWnd() = default;

bool CAppWnd::Create() {
    if (!CreateEx(pui::kNoWindow, "kvAppWindow", 0, 0, nullptr, "", 0)) {
        pui::MessageBox(pui::kNoWindow, "Failed to create main window.", "Error", pui::MB_ICONERROR);
        pui::PostQuitMessage(-1);
        return false;
    }
    pui::SetWindowIcon(window_, platform::sys::FindResource("107", "GROUP_ICON"),
                       platform::sys::FindResource("108", "GROUP_ICON"));
    UpdateTitle();
    Place();
    const bool created = CreateChildren();
    pui::ShowWindow(window_, true);
    Redraw();
    // Once every child exists the scene bar builds its buttons.
    if (created) PostToChild(sceneBar_, WM_THUMBNAIL_READY, 0, 0);
    return created;
}

bool CAppWnd::CreateChildren() {
    if (!titleBar_.Create(window_)) return false;
    if (!topBarWindow_.Create(window_)) return false;
    topBar_ = topBarWindow_.Handle();
    if (!sceneBarWindow_.Create(window_)) return false;
    sceneBar_ = sceneBarWindow_.Handle();
    if (!layerBar_.Create(window_)) return false;
    layerBar_.SetDialogFlow([this](int commandId) { RunAddSourceFlow(layerBar_, commandId); });
    topBarWindow_.SetChannelList(std::make_unique<CDlgStreams>(GetAddressSettings().site));
    if (!canvasPanelWindow_.Create(window_, &curtain_)) return false;
    canvasPanel_ = canvasPanelWindow_.Handle();
    layerBar_.SetNeighbours(sceneBar_, &canvasPanelWindow_.Preview());
    canvasPanelWindow_.Preview().SetSceneIdSource([this] { return ActiveSceneId(); });
    canvasPanelWindow_.Preview().AttachActiveScene();
    return true;
}

std::string CAppWnd::ActiveSceneId() const {
    std::string id;
    // Before the bar's first rebuild selects a button: the project's active scene, so that a
    // preview keeps one renderer per scene (an empty id would bind a second one to it, which the
    // detach of a named scene would leave behind).
    if (sceneBarWindow_.GetSelectedScene(id) < 0) {
        const CProject* project = GetCoreProject();
        if (const kestrava::CScene* scene = project ? project->GetActiveScene() : nullptr) id = scene->id;
    }
    return id;
}

void CAppWnd::Place() {
    const ThemeSize designed = theme_ ? theme_->GetSize(kMainWindowSizeId) : ThemeSize{};
    minTrackWidth_ = designed.cx;
    minTrackHeight_ = designed.cy;
    const auto screen = pui::GetNearestScreenAreas(window_).value_or(pui::ScreenAreas{});
    g_logfile.PrintW("Available desktop size: %dx%d", screen.work.width, screen.work.height);
    const MainWindowPlacement placement = PlaceMainWindow(designed.cx, designed.cy, screen.work.width,
                                                          screen.work.height, screen.monitor.width,
                                                          screen.monitor.height);
    if (!placement.warning.empty())
        pui::MessageBox(pui::kNoWindow, placement.warning, "Kestrava", pui::MB_ICONWARNING);
    minTrackWidth_ = placement.width;
    minTrackHeight_ = placement.height;
    g_logfile.PrintW("Main window location: pos=%d,%d, size=%dx%d", placement.x, placement.y, placement.width,
                     placement.height);
    SetWindowRect({placement.x, placement.y, placement.x + placement.width, placement.y + placement.height});
}

void CAppWnd::UpdateTitle() {
    if (window_ == pui::kNoWindow || !pui::IsWindow(window_)) return;
    // The title bar paints this text; it repaints with the main window.
    std::string title = "Kestrava v" + FileVersionText(GetFileVersion(nullptr)) + " x64" + " beta";
    CProject* project = nullptr;
    if (g_view) g_view->DoCommand(kCmdGetProject, &project);
    if (project) title += " - " + project->GetPath();
    pui::SetWindowText(window_, title);
    Redraw();
}

void CAppWnd::ShowProject() {
    if (window_ == pui::kNoWindow) return;
    UpdateTitle();
    if (topBar_ != pui::kNoWindow) topBarWindow_.RefreshName();
    PostToChild(sceneBar_, WM_THUMBNAIL_READY, 0, 0);
    PostToChild(window_, WM_REATTACH_PREVIEW, 0, 0);
}

bool CAppWnd::OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                              LResult& result) {
    if (window != window_) return false;
    return WindowProc(window, message, wParam, lParam, result);
}

bool CAppWnd::WindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, LResult& result) {
    result = 0;
    if (message >= pui::WM_APP && message <= 0xBFFF) {
        result = OnPrivateMessage(message, wParam, lParam);
        return true;
    }
    switch (message) {
    case pui::WM_DESTROY:
    case pui::WM_MOVE:
    case pui::WM_SIZE:
    case pui::WM_PAINT:
        WindowMessageDispatch(window, message, wParam, lParam);
        return true;
    case pui::WM_COMMAND:
        // The quick-adjust window's request; every other id is ignored.
        if (pui::LoWord(static_cast<uintptr_t>(wParam)) == kCmdOpenCanvasEffects) {
            CDlgEffects dialog;
            dialog.DoModal();
        }
        return true;
    case pui::WM_ENABLE:
        OnEnable(wParam != 0);
        return true;
    case pui::WM_CLOSE:
        // No default processing: the window ends with the UI thread once the core has quit.
        OnClose();
        return true;
    case pui::WM_KEYDOWN:
        // Alt+F4 closes the window as the window manager's close does.
        if (wParam == pui::VK_F1 + 3 && (pui::HiWord(static_cast<uintptr_t>(lParam)) & kAltDown)) {
            pui::PostMessage(window_, pui::WM_SYSCOMMAND, pui::SC_CLOSE, 0);
            return true;
        }
        return false;
    default:
        return false;
    }
}

LResult CAppWnd::OnPrivateMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_SCENE_ACTIVATED:
        PostToChild(canvasPanel_, message, wParam, lParam);
        break;
    case WM_LAYOUT_CANVAS_PANEL:
        canvasPanelWindow_.SetLayerBarCollapsed(layerBar_.IsCollapsed());
        canvasPanelWindow_.Layout();
        break;
    case WM_PREVIEW_CLICK:
    case WM_PREVIEW_RIGHT_CLICK: {
        CLayerListItem* row = layerBar_.MediaGroup().SelectLayerAt(pui::GetXParam(lParam), pui::GetYParam(lParam));
        if (row && message == WM_PREVIEW_RIGHT_CLICK) row->ShowMenu();
        break;
    }
    case WM_STREAMER_DESTROYED:
        canvasPanelWindow_.RefreshRecordButton();
        break;
    case WM_REATTACH_PREVIEW:
        canvasPanelWindow_.Preview().AttachActiveScene();
        break;
    case WM_UPDATE_TITLE:
        UpdateTitle();
        break;
    case WM_STREAM_EVENT:
        // The engine's event reaches the core on this thread; the window layer frees the record.
        if (lParam != 0 && g_view) g_view->DoAction(kActionStreamEvent, reinterpret_cast<void*>(lParam));
        break;
    case WM_STREAM_RETRY:
        retries_.Arm(static_cast<int32_t>(wParam));
        break;
    case WM_STREAM_STATE:
        OnChannelStateChanged(canvasPanelWindow_, topBarWindow_.ChannelList(),
                              miniWindow_ ? miniWindow_->Handle() : pui::kNoWindow, static_cast<int32_t>(wParam),
                              static_cast<int32_t>(lParam));
        break;
    case WM_EDIT_CHANNEL:
        EditChannel(window_, static_cast<int32_t>(wParam), GetAddressSettings().site);
        break;
    case WM_UPDATE_DOWNLOADED:
        OnUpdateDownloaded(window_, reinterpret_cast<const UpdateInfo*>(wParam));
        break;
    case WM_STREAMS_ENDED:
        retries_.DropAll();
        canvasPanelWindow_.ResetGoLive();
        break;
    default:
        // WM_STREAM_ERROR_TEXT carries its text as the message's payload, which the window
        // layer frees after this handler (null blocks included); what the parts of the window
        // not built yet would do with the others is dropped.
        break;
    }
    return 1;
}

void CAppWnd::PostToChild(WindowHandle child, uint32_t message, WParam wParam, LParam lParam) {
    if (child != pui::kNoWindow) pui::PostMessage(child, message, wParam, lParam);
}

void CAppWnd::OnEnable(bool enabled) {
    if (enabled) {
        if (curtainShown_) {
            curtainShown_ = false;
            curtain_.Show(false);
        }
    } else if (!pui::IsWindowVisible(curtain_.Handle())) {
        curtainShown_ = true;
        curtain_.Show(true);
    }
}

void CAppWnd::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (paint.IsValid()) DrawDotFade(paint.Painter(), paint.Width(), paint.Height());
}

void CAppWnd::OnDestroy(WindowHandle) {
    // The UI stops while the core is still whole: the mini window detaches from it now.
    miniWindow_.reset();
    pui::PostQuitMessage(0);
    window_ = pui::kNoWindow;
}

void CAppWnd::OnSize(WindowHandle, int sizeType, int width, int height) {
    // The classic "maximise show/hide" sizes have no counterpart on X11.
    if (sizeType == static_cast<int>(pui::SIZE_MINIMIZED)) {
        EnterMiniMode();
    } else if (sizeType == static_cast<int>(pui::SIZE_RESTORED)) {
        miniWindow_.reset();
        PostToChild(topBar_, WM_MAIN_RESIZED, 0, pui::MakeLParam(width, height));
    }
}

void CAppWnd::EnterMiniMode() {
    miniWindow_.reset();
    auto mini = std::make_unique<CMiniWindow>([this] { return ActiveSceneId(); });
    const auto preview = pui::GetClientRect(canvasPanelWindow_.Preview().Handle()).value_or(pui::Rect{});
    // A mini window that could not be built is neither kept nor bound.
    if (!mini->Create(PreviewAspect(preview.width, preview.height))) return;
    mini->AttachPreview();
    miniWindow_ = std::move(mini);
}

void CAppWnd::OnMove(WindowHandle, int x, int y) { PostToChild(topBar_, WM_MAIN_MOVED, 0, pui::MakeLParam(x, y)); }

uint32_t CAppWnd::OnNcHitTest(int x, int y) const {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    const bool left = x < borders_[0];
    const bool top = y < borders_[1];
    const bool right = x > client.width - borders_[2];
    const bool bottom = y > client.height - borders_[3];
    if (left && top) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (left && bottom) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (top) return HTTOP;
    if (right) return HTRIGHT;
    if (bottom) return HTBOTTOM;
    return HTCLIENT;
}

void CAppWnd::OnClose() {
    if (!g_view) return;
    int answer = pui::IDYES;
    g_view->DoCommand(kCmdConfirmSaveChanges, &answer);
    if (answer == pui::IDCANCEL) return;
    bool streaming = false;
    g_view->DoCommand(kCmdIsStreaming, &streaming);
    if (streaming && pui::MessageBox(pui::kNoWindow, kStreamingQuestion, "Kestrava",
                                     pui::MB_YESNO | pui::MB_ICONQUESTION) == pui::IDNO)
        return;
    Show(false);
    g_view->DoAction(kActionQuit, nullptr);
}

MainWindowFactory MakeAppWndFactory() {
    return {[] { return std::make_unique<CAppWnd>(); },
            [](CWindow& window) { return static_cast<CAppWnd&>(window).Create(); }};
}

}  // namespace ui
