#pragma once
// Windows of the user interface over Qt widgets, driven through handles and numbered
// messages. Every window is a host widget on the GUI thread (gui_thread.h) whose Qt events
// become messages for its target. Unless a function says otherwise it must be called on the
// GUI thread; calls naming a window that is gone fail or do nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/payload.h"
#include "platform/ui/window_handle.h"

namespace platform::ui {

// Receives the messages of a window.
class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    // True when the message is done and `result` is its answer; false asks for the default
    // processing (which for most messages is nothing).
    virtual bool OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                                 LResult& result) = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
};

// Window styles (the bits a window of the view chooses from).
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;  // a top-level window framed by the window manager
// Extended style: a top-level window the window manager keeps above the ordinary ones.
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
// "Static" windows: double clicks are reported to the parent (WM_COMMAND, notify code
// STN_DBLCLK) unless the window's target handles them.
inline constexpr uint32_t SS_NOTIFY = 0x00000100;
inline constexpr uint32_t STN_DBLCLK = 1;
// "Button" windows: a click the target leaves to the default processing (press, then release
// inside) is reported to the parent as WM_COMMAND with the window's id and BN_CLICKED.
inline constexpr uint32_t BN_CLICKED = 0;

// The system class a window stands for; it decides the default processing of its input.
// kEdit and kComboBox: control_messages.h.
enum class WindowClass { kCustom, kStatic, kButton, kEdit, kComboBox };

enum class CursorShape { kArrow, kHand };

// WM_SETCURSOR hit-test code of the client area.
inline constexpr uint32_t HTCLIENT = 1;

struct WindowParams {
    WindowHandle parent = kNoWindow;  // the parent of a child, the owner of a top-level window
    uint32_t style = 0;               // no WS_CHILD: a top-level window
    Rect bounds;                      // parent client coordinates for a child, else the screen
    std::string title;
    uint32_t id = 0;                  // control id of a child window
    IMessageTarget* target = nullptr;
    // Double clicks arrive as WM_xBUTTONDBLCLK; otherwise as a second button-down. "Static"
    // windows with SS_NOTIFY always get them.
    bool doubleClicks = false;
    WindowClass windowClass = WindowClass::kCustom;
    uint32_t exStyle = 0;  // WS_EX_TOPMOST (top-level windows only)
};

// Creates a window; kNoWindow when the parent is gone or the GUI thread does not run.
WindowHandle CreateWindow(const WindowParams& params);
// Sends WM_DESTROY to the window and then to each window below it, and destroys them.
bool DestroyWindow(WindowHandle window);
// The window keeps running, but no message reaches the old target any more.
void SetWindowTarget(WindowHandle window, IMessageTarget* target);
// Any thread.
bool IsWindow(WindowHandle window);

WindowHandle GetParent(WindowHandle window);
uint32_t GetWindowId(WindowHandle window);
WindowHandle FindChildById(WindowHandle parent, uint32_t id);

bool ShowWindow(WindowHandle window, bool show);
bool IsWindowVisible(WindowHandle window);
// A top-level window goes to the task bar (the window manager's minimise).
bool MinimizeWindow(WindowHandle window);
// Bounds in the parent's client coordinates (screen coordinates for a top-level window).
std::optional<Rect> GetWindowBounds(WindowHandle window);
bool SetWindowBounds(WindowHandle window, const Rect& bounds);
// Client size (position 0, 0).
std::optional<Rect> GetClientRect(WindowHandle window);
std::optional<Point> ClientToScreen(WindowHandle window, Point point);
std::optional<Point> ScreenToClient(WindowHandle window, Point point);
void RaiseWindow(WindowHandle window);
// Mouse input passes through the window to what lies below it.
void SetMouseTransparent(WindowHandle window, bool transparent);

// Only the ellipse inside the rectangle (client coordinates) is the window: it paints and takes
// mouse input there alone. An empty rectangle makes the whole window count again.
bool SetWindowEllipse(WindowHandle window, const Rect& ellipse);
// Only the rectangle (client coordinates) with its corners rounded by an ellipse of the corner
// size is the window. An empty rectangle makes the whole window count again.
bool SetWindowRoundRect(WindowHandle window, const Rect& rect, int cornerWidth, int cornerHeight);
// The window without the hole (client coordinates): it neither paints nor takes mouse input
// there. An empty hole makes the whole window count again.
bool SetWindowHole(WindowHandle window, const Rect& hole);

// Layered windows. With a colour key (0x00BBGGRR) every pixel the window paints in exactly that
// colour is see-through: what lies below shows there. Mouse input still reaches the window on
// those pixels. A constant alpha (0 to 255) paints the whole window with that opacity.
bool SetLayeredColorKey(WindowHandle window, uint32_t colorRef);
bool SetLayeredAlpha(WindowHandle window, uint8_t alpha);

// The window gets WM_SETCURSOR (wParam the window, lParam HTCLIENT and WM_MOUSEMOVE) when the
// mouse moves over it; a target that answers non-zero has chosen the pointer shape with
// SetWindowCursor, otherwise the window shows the arrow.
bool SetWindowCursor(WindowHandle window, CursorShape shape);
CursorShape GetWindowCursor(WindowHandle window);

// The click that closed a popup, given again: a press and a release of the button at the
// screen point are queued for whichever of our windows lies there (never another program's).
// False when none of ours does.
bool ReplayClick(Point screenPoint, bool rightButton);

bool SetWindowText(WindowHandle window, const std::string& text);
std::string GetWindowText(WindowHandle window);

// Marks the whole client area for painting; UpdateWindow paints what is marked at once.
void InvalidateWindow(WindowHandle window);
void UpdateWindow(WindowHandle window);

// kNoWindow takes the focus from every window (WM_KILLFOCUS arrives before the call returns).
bool SetFocus(WindowHandle window);
WindowHandle GetFocus();

// A disabled window and every window below it receive no mouse or key input. Sends WM_ENABLE
// when the state changes. Returns true when the window was disabled before.
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);

// While a window holds the capture every mouse message of the user interface goes to it, in
// its client coordinates. The window losing the capture gets WM_CAPTURECHANGED with the new
// holder in lParam. SetCapture returns the previous holder.
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();

// WM_TIMER with the id every `intervalMs`; setting an id again restarts it.
// Whether the key (VK_SHIFT, VK_CONTROL or VK_MENU) is held now; false for other keys.
bool IsKeyHeld(uint32_t virtualKey);

bool SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs);
bool KillTimer(WindowHandle window, uintptr_t id);

// Handles the message at once on the calling (GUI) thread and returns its result; 0 when the
// window is gone or the caller is another thread (which must post instead).
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Queues the message from any thread; messages arrive in the order they were posted, also
// inside nested message loops. False when the window is gone or the GUI thread does not run;
// the payload is freed in every case once it cannot be delivered any more.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, Payload payload = {});
// Posts with an owned block whose address is the lParam.
template <class T>
bool PostMessageOwned(WindowHandle window, uint32_t message, WParam wParam, std::unique_ptr<T> block) {
    const auto address = reinterpret_cast<LParam>(block.get());
    return PostMessage(window, message, wParam, address, Payload(std::move(block)));
}

}  // namespace platform::ui
