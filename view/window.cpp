/*
 * Connects a C++ window object to a window of the platform layer: creation registers the object as
 * the target, and messages then come in through OnWindowMessage, are dispatched to virtual
 * handlers and return a result or a request for default processing. The handlers here are mostly
 * empty defaults for derived classes to override. Each object remembers the DPI scale it was
 * created at, and its handlers run at that scale. Teardown is moved to the GUI thread, because
 * handlers run there and must not meet a half-destroyed object.
 */
#include "view/window.h"

#include <cctype>
#include <functional>

#include "platform/ui/gui_thread.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr uint32_t kDestroyWaitMs = 2000;

// Results are 32-bit values widened without sign.
LResult Widen(uint32_t value) { return static_cast<LResult>(value); }

bool SameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    // The loop stops when either string ends; they match only if both did, so "Edit" does not
    // match "Editor".
    return *a == *b;
}

// The system classes whose default behaviour the window layer provides.
pui::WindowClass ClassOf(const char* className) {
    if (!className) return pui::WindowClass::kCustom;
    if (SameNoCase(className, "Static")) return pui::WindowClass::kStatic;
    if (SameNoCase(className, "Button")) return pui::WindowClass::kButton;
    if (SameNoCase(className, "Edit")) return pui::WindowClass::kEdit;
    if (SameNoCase(className, "ComboBox")) return pui::WindowClass::kComboBox;
    return pui::WindowClass::kCustom;
}
// Runs the function on the GUI thread and waits for it (at once on that thread, or when it
// does not run).
void RunOnUiThreadNow(const std::function<void()>& fn) {
    // Without a GUI thread the function still runs here, so deleting an object frees it even after
    // that thread has stopped.
    if (pui::IsGuiThread() || !pui::IsGuiThreadRunning())
        fn();
    else
        pui::RunOnGuiThread(fn, kDestroyWaitMs);
}
// Runs a window call on the GUI thread and waits for it; nothing when the thread does not run,
// since every window went with it.
void RunWindowCallNow(const std::function<void()>& fn) {
    if (pui::IsGuiThread())
        fn();
    else if (pui::IsGuiThreadRunning())
        pui::RunOnGuiThread(fn, kDestroyWaitMs);
}
}  // namespace

// Without a g_view the theme stays null, so painting code has to check it. CreateEx takes the
// scale anew.
CWindow::CWindow() : theme_(g_view ? &g_view->Theme() : nullptr), dpiScale_(g_dpiScale) {}

CWindow::~CWindow() {
    if (window_ == pui::kNoWindow) return;
    const WindowHandle window = window_;
    // Cleared first, so that OnWindowMessage turns away messages for the old handle.
    window_ = pui::kNoWindow;
    // No handler of this object runs any more, then the window goes.
    RunWindowCallNow([window] {
        // Detached before it is destroyed: the derived parts of the object are already gone here,
        // and WM_DESTROY must not reach its handlers.
        pui::SetWindowTarget(window, nullptr);
        pui::DestroyWindow(window);
    });
}

// A destroying delete gets the object still whole, so the entire destructor chain runs on the GUI
// thread. With an ordinary delete the derived destructors would run on the caller's thread, before
// ~CWindow could switch.
void CWindow::operator delete(CWindow* window, std::destroying_delete_t) {
    RunOnUiThreadNow([window] {
        // The start of the most derived object, which is the address that was allocated; it must
        // be taken before the destructor runs.
        void* const storage = dynamic_cast<void*>(window);
        window->~CWindow();
        ::operator delete(storage);
    });
}

void DetachWindowTarget(WindowHandle window) {
    if (window != pui::kNoWindow) RunWindowCallNow([window] { pui::SetWindowTarget(window, nullptr); });
}

bool CWindow::Create(WindowHandle parent, const char* className, uint32_t style, const Bounds* bounds,
                     const std::string& title, uint32_t menu) {
    if (!bounds) return CreateInRect(parent, className, style, nullptr, title, menu);
    // Size becomes edges: {10, 20, 200, 32} gives {10, 20, 210, 52}, which CreateEx turns back
    // into a size.
    const WindowRect rect{bounds->x, bounds->y, bounds->x + bounds->width, bounds->y + bounds->height};
    return CreateInRect(parent, className, style, &rect, title, menu);
}

bool CWindow::CreateInRect(WindowHandle parent, const char* className, uint32_t style, const WindowRect* rect,
                           const std::string& title, uint32_t menu) {
    return CreateEx(parent, className, 0, style, rect, title, menu);
}

bool CWindow::CreateEx(WindowHandle parent, const char* className, uint32_t exStyle, uint32_t style,
                       const WindowRect* rect, const std::string& title, uint32_t menu) {
    pui::WindowParams params;
    params.windowClass = ClassOf(className);
    params.parent = parent;
    params.style = style;
    params.exStyle = exStyle;
    if (rect) params.bounds = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    params.title = title;
    params.id = menu;
    // Without subclass_ the window gets no target, so none of this object's handlers run for it.
    params.target = subclass_ ? this : nullptr;
    // The scale in use now is the one the window is laid out at: the program's, or that of the
    // dialog being made.
    dpiScale_ = g_dpiScale;
    // Until this assignment OnWindowMessage does not know the handle, so messages arriving during
    // creation get default processing.
    window_ = pui::CreateWindow(params);
    if (window_ != pui::kNoWindow && hitTransparent_) pui::SetMouseTransparent(window_, true);
    return window_ != pui::kNoWindow;
}

void CWindow::Show(bool show) { pui::ShowWindow(window_, show); }

void CWindow::Redraw() {
    // Lets the setters below be called before Create; the value is stored and shows at the first
    // paint.
    if (window_ == pui::kNoWindow) return;
    pui::InvalidateWindow(window_);
    pui::UpdateWindow(window_);
}

void CWindow::Dismiss() {}

void CWindow::SetBackgroundColor(int colorId) {
    backgroundColorId_ = colorId;
    Redraw();
}

void CWindow::SetChecked(bool checked) {
    checked_ = checked;
    Redraw();
}

bool CWindow::IsChecked() const { return checked_; }

bool CWindow::IsSelected() const { return selected_; }

void CWindow::SetSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    Redraw();
}

void CWindow::OnPaint(WindowHandle) {}
// The mouse handlers' bool results are dropped by WindowMessageDispatch, which reports 0 for them
// either way.
bool CWindow::OnLButtonDown(WindowHandle, bool, int, int, uint32_t) { return false; }
bool CWindow::OnLButtonUp(WindowHandle, int, int, uint32_t) { return false; }
bool CWindow::OnRButtonDown(WindowHandle, bool, int, int, uint32_t) { return false; }
bool CWindow::OnRButtonUp(WindowHandle, int, int, uint32_t) { return false; }
void CWindow::OnCaptureChanged(WindowHandle, WindowHandle) {}
void CWindow::OnMouseMove(WindowHandle, int, int, uint32_t) {}
LResult CWindow::OnCtlColorEdit(WindowHandle, pui::ControlColors*, WindowHandle, int) { return 0; }
void CWindow::OnKeyDown(WindowHandle, uint32_t, bool, int, uint32_t) {}
void CWindow::OnChar(WindowHandle, uint32_t, int) {}
void CWindow::OnKillFocus(WindowHandle, WindowHandle) {}
void CWindow::OnSetFocus(WindowHandle, WindowHandle) {}
void CWindow::OnDestroy(WindowHandle) {}
void CWindow::OnTimer(WindowHandle, uintptr_t) {}
void CWindow::OnCommand(WindowHandle, int, WindowHandle, int) {}
LResult CWindow::OnMessage(WindowHandle, uint32_t, WParam, LParam) { return 0; }
void CWindow::OnSize(WindowHandle, int, int, int) {}
void CWindow::OnMove(WindowHandle, int, int) {}
void CWindow::OnShowWindow(WindowHandle, bool, int) {}
void CWindow::OnActivateApp(WindowHandle, bool, uint32_t) {}
LResult CWindow::OnSetCursor(WindowHandle, WindowHandle, uint32_t, uint32_t) { return 0; }

void CWindow::SetWindowRect(const WindowRect& rect) {
    if (window_ == pui::kNoWindow) return;
    const pui::Rect wanted{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    const auto current = pui::GetWindowBounds(window_);
    if (current && *current == wanted) return;
    pui::SetWindowBounds(window_, wanted);
}

Bounds CWindow::GetBoundsInParent() const {
    const auto bounds = pui::GetWindowBounds(window_);
    return bounds ? Bounds{bounds->x, bounds->y, bounds->width, bounds->height} : Bounds{};
}

std::string CWindow::GetWindowTextString() const { return pui::GetWindowText(window_); }

void CWindow::SetHitTransparent(bool transparent) {
    hitTransparent_ = transparent;
    pui::SetMouseTransparent(window_, transparent);
}

// Returns true when the message is dealt with: the result is non-zero, or a handler cleared
// callDefault_ to make 0 its final answer. False asks for default processing.
bool CWindow::OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, LResult& result) {
    if (window != window_) return false;  // someone else's: default processing
    // Nested messages to windows of other scales each set and restore their own, so this one's
    // scale is back when they return.
    const ScopedDpiScale scale(dpiScale_);
    result = WindowMessageDispatch(window, message, wParam, lParam);
    return result != 0 || !callDefault_;
}

LResult CWindow::WindowMessageDispatch(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    using pui::GetXParam;
    using pui::GetYParam;
    using pui::HiWord;
    using pui::LoWord;
    // Set anew for each message, so a message the handler sends to its own window sets it back to
    // true; a handler that wants to keep 0 must clear it after such calls.
    callDefault_ = true;
    const auto keys = static_cast<uint32_t>(wParam);
    switch (message) {
    case pui::WM_DESTROY: OnDestroy(window); return 0;
    case pui::WM_MOVE: OnMove(window, GetXParam(lParam), GetYParam(lParam)); return 0;
    case pui::WM_SIZE: OnSize(window, static_cast<int>(wParam), GetXParam(lParam), GetYParam(lParam)); return 0;
    case pui::WM_SETFOCUS: OnSetFocus(window, static_cast<WindowHandle>(wParam)); return 0;
    case pui::WM_KILLFOCUS: OnKillFocus(window, static_cast<WindowHandle>(wParam)); return 0;
    case pui::WM_PAINT: OnPaint(window); return 0;
    case pui::WM_SHOWWINDOW: OnShowWindow(window, wParam != 0, static_cast<int>(lParam)); return 0;
    case pui::WM_ACTIVATEAPP: OnActivateApp(window, wParam != 0, static_cast<uint32_t>(lParam)); return 0;
    case pui::WM_KEYDOWN:
        OnKeyDown(window, static_cast<uint32_t>(wParam), true, static_cast<int16_t>(LoWord(lParam)), HiWord(lParam));
        return 0;
    case pui::WM_CHAR: OnChar(window, LoWord(wParam), static_cast<int16_t>(LoWord(lParam))); return 0;
    case pui::WM_COMMAND: OnCommand(window, LoWord(wParam), static_cast<WindowHandle>(lParam), HiWord(wParam)); return 0;
    case pui::WM_TIMER: OnTimer(window, wParam); return 0;
    case pui::WM_CTLCOLOREDIT:  // a brush address: kept whole
        return OnCtlColorEdit(window, reinterpret_cast<pui::ControlColors*>(wParam), static_cast<WindowHandle>(lParam), 1);
    case pui::WM_MOUSEMOVE: OnMouseMove(window, GetXParam(lParam), GetYParam(lParam), keys); return 0;
    // Double clicks have no case of their own here, so the flag is false and such a message would
    // go to OnMessage.
    case pui::WM_LBUTTONDOWN: OnLButtonDown(window, false, GetXParam(lParam), GetYParam(lParam), keys); return 0;
    case pui::WM_LBUTTONUP: OnLButtonUp(window, GetXParam(lParam), GetYParam(lParam), keys); return 0;
    case pui::WM_RBUTTONDOWN: OnRButtonDown(window, false, GetXParam(lParam), GetYParam(lParam), keys); return 0;
    case pui::WM_RBUTTONUP: OnRButtonUp(window, GetXParam(lParam), GetYParam(lParam), keys); return 0;
    case pui::WM_CAPTURECHANGED: OnCaptureChanged(window, static_cast<WindowHandle>(lParam)); return 0;
    case pui::WM_SETCURSOR:
        return Widen(static_cast<uint32_t>(
            OnSetCursor(window, static_cast<WindowHandle>(wParam), LoWord(lParam), HiWord(lParam))));
    // Cut to 32 bits and widened without sign, so a handler's -1 comes back as 0xFFFFFFFF.
    default: return Widen(static_cast<uint32_t>(OnMessage(window, message, wParam, lParam)));
    }
}

bool IsScreenPointInWindow(WindowHandle window, pui::Point screenPoint) {
    const auto client = pui::GetClientRect(window);
    const auto origin = pui::ClientToScreen(window, {0, 0});
    if (!client || !origin) return false;
    // Left and top edges are inside, right and bottom are not: with origin 100 and width 50, x 100
    // to 149 counts, 150 does not.
    return screenPoint.x >= origin->x && screenPoint.x < origin->x + client->width && screenPoint.y >= origin->y &&
           screenPoint.y < origin->y + client->height;
}

pui::Point ClientPointToScreen(WindowHandle window, int x, int y) {
    return pui::ClientToScreen(window, {x, y}).value_or(pui::Point{});
}

// Packs the values as the WM_COMMAND case unpacks them for OnCommand, and waits for the result. Id
// and code have 16 bits each.
LResult SendCommand(WindowHandle to, uint32_t id, uint32_t notifyCode, WindowHandle control) {
    return pui::SendMessage(to, pui::WM_COMMAND, pui::MakeWParam(id, notifyCode), static_cast<LParam>(control));
}

}  // namespace ui
