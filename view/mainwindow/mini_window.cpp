/*
 * Runs a topmost popup that the core presents a scene into, with a title and controls that appear
 * and hide around the mouse. A press chooses the drag mode, moves shift or resize the window by
 * the cursor's difference, and the release starts a timer that reattaches the preview. The
 * geometry is shared by the whole process and outlives each window. Create does not attach the
 * preview; AttachPreview is a separate call that needs the window. Close, the destructor and
 * OnDestroy each detach it while the handle is still known.
 */
#include "view/mainwindow/mini_window.h"

#include <QCursor>
#include <cmath>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "broadcast/service_catalogue.h"
#include "broadcast/stream_channel.h"
#include "platform/ui/screen.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/mini_window_layout.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kBackgroundColorId = 12;
constexpr uintptr_t kHoverTimer = 1;
constexpr uint32_t kHoverCheckMs = 500;
constexpr uintptr_t kReattachTimer = 2;
constexpr uint32_t kReattachDelayMs = 1000;

// Shared by every mini window of the process: a later one comes back where the last one was.
std::optional<Bounds> g_savedGeometry;
// The cursor at the previous mouse message (screen coordinates): drags move by the difference.
pui::Point g_lastCursor;

// Truncates: 16 at a scale of 150 gives 24.
int Scaled(int size) { return static_cast<int>(size * static_cast<float>(g_dpiScale) / 100.0f); }

}  // namespace

std::optional<Bounds> CMiniWindow::SavedGeometry() { return g_savedGeometry; }
void CMiniWindow::ForgetSavedGeometry() { g_savedGeometry.reset(); }

// The grip and minimum width are worked out once from the scale at construction, so a later change
// of g_dpiScale does not alter them.
CMiniWindow::CMiniWindow(SceneIdSource sceneId)
    : sceneId_(std::move(sceneId)), aspect_(PreviewAspect(0, 0)), gripSize_(Scaled(16)), minimumWidth_(Scaled(360)) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
}

CMiniWindow::~CMiniWindow() {
    // Must come before window_ is cleared, because the detach request carries the handle.
    DetachPreview();
    if (window_ == pui::kNoWindow) return;
    // The window and its parts go while their objects still exist.
    const WindowHandle window = window_;
    // The handle is cleared and the message target removed before the window is destroyed, so its
    // last messages do not reach an object that is being torn down.
    window_ = pui::kNoWindow;
    pui::SetWindowTarget(window, nullptr);
    pui::DestroyWindow(window);
}

bool CMiniWindow::Create(double aspect) {
    // Zero, negative, infinite and NaN ratios are all replaced by the same default the constructor
    // uses.
    aspect_ = aspect > 0.0 && std::isfinite(aspect) ? aspect : PreviewAspect(0, 0);
    const auto screen = pui::GetNearestScreenAreas(pui::kNoWindow).value_or(pui::ScreenAreas{});
    maximumWidth_ = screen.work.width;
    const MiniPlacement placement =
        PlaceMiniWindow(g_savedGeometry, screen.work.width, screen.work.height, aspect_, minimumWidth_);
    if (placement.save) g_savedGeometry = placement.save;
    const Bounds& b = placement.bounds;
    const WindowRect rect{b.x, b.y, b.x + b.width, b.y + b.height};
    if (!CreateEx(pui::kNoWindow, "Static", pui::WS_EX_TOPMOST, pui::WS_POPUP, &rect, "", 0)) return false;
    // The parts need the window as their parent, so they come second. When one fails, window_
    // stays set and the destructor removes the window.
    if (!title_.Create(window_, b.width) || !controls_.Create(window_)) return false;
    AddChannelIndicators();
    controls_.Layout();
    Show(true);
    controls_.Show(true);
    controls_.Redraw();
    return true;
}

void CMiniWindow::AddChannelIndicators() {
    int32_t count = 0;
    CoreCommand(kestrava::CMD_GET_CHANNEL_COUNT, &count);
    // The count stays 0 when the core does not fill it, which gives no indicators; channels beyond
    // kMiniIndicatorCount get none either.
    for (int32_t i = 0; i < count && i < kMiniIndicatorCount; ++i) {
        ChannelQuery query;
        query.index = i;
        // A channel that cannot be read is skipped without shifting the others: if 1 fails, 0 and
        // 2 keep their own indexes, which OnMessage and OnCommand rely on.
        if (!CoreCommand(kestrava::CMD_GET_CHANNEL, &query)) continue;
        ChannelState state;
        state.index = i;
        CoreCommand(kestrava::CMD_GET_CHANNEL_STATE, &state);
        controls_.AddIndicator(i, MiniKindOfState(state.state));
    }
}

// Does nothing when already attached, so each attach is matched by a single detach.
void CMiniWindow::AttachPreview() {
    if (window_ == pui::kNoWindow || attached_) return;
    PreviewWindowRef ref{sceneId_ ? sceneId_() : std::string(), window_};
    CoreAction(kestrava::ACTION_ATTACH_PREVIEW_WINDOW, &ref);
    attached_ = true;
    // Remembered because sceneId_ is asked anew at each attach and may answer differently by the
    // time of the detach, which must name the scene that was attached.
    attachedSceneId_ = ref.sceneId;
}

void CMiniWindow::DetachPreview() {
    if (!attached_) return;
    PreviewWindowRef ref{attachedSceneId_, window_};
    CoreAction(kestrava::ACTION_DETACH_PREVIEW_WINDOW, &ref);
    attached_ = false;
}

void CMiniWindow::ReattachPreview() {
    DetachPreview();
    AttachPreview();
}

// A negative index, or a channel the core does not return, clears the text but keeps the service
// index shown so far.
void CMiniWindow::ShowChannelTitle(int index) {
    std::string text;
    int service = title_.ServiceIndex();
    if (index >= 0) {
        ChannelQuery query;
        query.index = index;
        if (CoreCommand(kestrava::CMD_GET_CHANNEL, &query)) {
            ChannelState state;
            state.index = index;
            CoreCommand(kestrava::CMD_GET_CHANNEL_STATE, &state);
            // The core's texts name outputs by their masked address only.
            text = query.channel.displayName + ": " + MiniStateText(state.state, state.message);
            service = query.channel.serviceIndex;
        }
    }
    title_.SetText(text, service);
}

void CMiniWindow::MoveTo(const Bounds& bounds) {
    SetWindowRect({bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height});
}

void CMiniWindow::LayoutParts() {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    title_.Layout(client.width);
    controls_.Layout();
}

// Until the last line maximized_ still holds the old state. While maximized, g_savedGeometry holds
// the full monitor rectangle and remembered_ the one to go back to.
void CMiniWindow::ToggleMaximize() {
    if (window_ == pui::kNoWindow) return;
    const Bounds current = GetBoundsInParent();
    if (maximized_) {
        title_.MaximizeButton().SetIconName("IDI_TITLE_MAX");
        title_.Redraw();
        g_savedGeometry = remembered_;
    } else {
        remembered_ = g_savedGeometry.value_or(current);
        const auto screen = pui::GetNearestScreenAreas(pui::kNoWindow);
        // The monitor's whole area is taken, not the work area that Create uses for placement.
        g_savedGeometry = screen ? Bounds{screen->monitor.x, screen->monitor.y, screen->monitor.width,
                                          screen->monitor.height}
                                 : current;
        title_.MaximizeButton().SetIconName("IDI_TITLE_RESTORE");
        title_.Show(false);
        controls_.SetGripVisible(false);
    }
    MoveTo(*g_savedGeometry);
    LayoutParts();
    controls_.RedrawIndicators();
    // The preview is attached again only after the window has its new size.
    ReattachPreview();
    maximized_ = !maximized_;
}

void CMiniWindow::Close() {
    if (window_ == pui::kNoWindow) return;
    if (maximized_) {
        // Puts the normal geometry back, otherwise the next mini window would open at the size of
        // the monitor.
        g_savedGeometry = remembered_;
        maximized_ = false;
    }
    // Detached while the handle is valid; OnDestroy then finds nothing attached and does not
    // detach twice.
    DetachPreview();
    pui::DestroyWindow(window_);
}

void CMiniWindow::OnPaint(WindowHandle) { CPaintScope paint(*this); }

int CMiniWindow::OnNcHitTest(int x, int y) const {
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    return MiniHitTest(x, y, client.width, client.height, gripSize_);
}

bool CMiniWindow::OnLButtonDown(WindowHandle window, bool, int x, int y, uint32_t) {
    if (window != window_) return false;
    // Stops a reattach still pending from the previous drag, which would otherwise fire in the
    // middle of this one.
    pui::KillTimer(window_, kReattachTimer);
    switch (OnNcHitTest(x, y)) {
    case kMiniHitBottomLeft:
        dragMode_ = kMiniDragBottomLeft;
        break;
    case kMiniHitBottomRight:
        dragMode_ = kMiniDragBottomRight;
        break;
    default:
        dragMode_ = kMiniDragMove;
        break;
    }
    // The parts are hidden only while resizing; a plain move keeps them.
    if (dragMode_ != kMiniDragMove) {
        title_.Show(false);
        controls_.Show(false);
    }
    // Kept in screen coordinates, since client coordinates shift along with the window being
    // dragged.
    g_lastCursor = ClientPointToScreen(window_, x, y);
    // With the capture, moves that leave the window during a fast drag still arrive here.
    pui::SetCapture(window_);
    return true;
}

void CMiniWindow::OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) {
    if (window != window_) return;
    // A move over the window itself, rather than over an indicator, clears the channel's text.
    ShowChannelTitle(-1);
    const pui::Point cursor = ClientPointToScreen(window_, x, y);
    if ((keyFlags & pui::MK_LBUTTON) && dragMode_ != kMiniDragNone) {
        if (!maximized_) {
            // Only the step since the last message is applied: a cursor going from 500 to 510
            // passes 10. The state of the Alt key goes along as the last argument.
            const Bounds next = DragMiniWindow(GetBoundsInParent(), dragMode_, cursor.x - g_lastCursor.x,
                                               cursor.y - g_lastCursor.y, minimumWidth_, maximumWidth_, aspect_,
                                               pui::IsKeyHeld(pui::VK_MENU));
            g_savedGeometry = next;
            MoveTo(next);
        }
    } else if (dragMode_ == kMiniDragNone) {
        title_.Show(true);
        controls_.SetGripVisible(true);
        // Starts the check that hides the parts again; HideHover stops it, and the next move
        // without a drag restarts it.
        pui::SetTimer(window_, kHoverTimer, kHoverCheckMs);
    }
    // Updated on every move, even while maximized, so that no distance builds up and makes a later
    // drag jump.
    g_lastCursor = cursor;
}

bool CMiniWindow::OnLButtonUp(WindowHandle window, int, int, uint32_t) {
    if (window != window_) return false;
    if (pui::GetCapture() == window_) pui::ReleaseCapture();
    // The reattach waits a second, and a new press within that time cancels it, so several short
    // drags end in one reattach.
    pui::SetTimer(window_, kReattachTimer, kReattachDelayMs);
    dragMode_ = kMiniDragNone;
    // Only the controls return here; after a resize the title comes back with the next move
    // outside a drag.
    controls_.Show(true);
    return false;
}

void CMiniWindow::OnKeyDown(WindowHandle window, uint32_t virtualKey, bool, int, uint32_t) {
    // Escape only leaves the maximized state, it never enters it.
    if (window == window_ && virtualKey == pui::VK_ESCAPE && maximized_) ToggleMaximize();
}

void CMiniWindow::HideHover() {
    title_.Show(false);
    controls_.SetGripVisible(false);
    pui::KillTimer(window_, kHoverTimer);
}

void CMiniWindow::OnTimer(WindowHandle window, uintptr_t timerId) {
    if (window != window_) return;
    if (timerId == kHoverTimer) {
        // The cursor is polled because, without the capture, moves outside the window do not
        // arrive here to show that it has left.
        const QPoint cursor = QCursor::pos();
        if (!IsScreenPointInWindow(window_, {cursor.x(), cursor.y()})) HideHover();
    } else if (timerId == kReattachTimer) {
        ReattachPreview();
        // The timer would repeat otherwise; stopping it makes the reattach happen once for each
        // release.
        pui::KillTimer(window_, kReattachTimer);
    }
}

void CMiniWindow::OnCommand(WindowHandle window, int id, WindowHandle, int) {
    if (window != window_) return;
    if (id == kCmdMiniClose)
        Close();
    else if (id >= kCmdMiniIndicator && id < kCmdMiniIndicator + kMiniIndicatorCount)
        ShowChannelTitle(id - kCmdMiniIndicator);
}

LResult CMiniWindow::OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    if (window != window_) return 0;
    if (message == WM_STREAM_STATE) {
        // The first parameter is the channel's index, the second its state, mapped to an indicator
        // kind as in AddChannelIndicators.
        controls_.SetChannelKind(static_cast<int>(wParam), MiniKindOfState(static_cast<int>(lParam)));
        return 1;
    }
    if (message == WM_MINI_TOGGLE_MAXIMIZE) {
        ToggleMaximize();
        return 1;
    }
    return 0;
}

void CMiniWindow::OnSize(WindowHandle window, int, int, int) {
    // The parts cover the window at every size, not only the first one.
    if (window == window_) LayoutParts();
}

void CMiniWindow::OnDestroy(WindowHandle window) {
    if (window != window_) return;
    // However the window ends, the core stops presenting into it first.
    DetachPreview();
    // From here on Close, AttachPreview and the destructor see no window and leave the dead handle
    // alone.
    window_ = pui::kNoWindow;
}

}  // namespace ui
