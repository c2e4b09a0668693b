#pragma once
// The base of every window of the user interface: it owns one window of the window layer and
// turns its messages into calls of virtual handlers, which derived windows override.
#include <cstdint>
#include <new>
#include <string>

#include "platform/ui/control_messages.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

class QImage;
class QPainter;

namespace ui {

using platform::ui::LParam;
using platform::ui::LResult;
using platform::ui::WindowHandle;
using platform::ui::WParam;

class CTheme;

// {x, y, width, height}.
struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

// {left, top, right, bottom}.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const WindowRect&) const = default;
};

class CWindow : public platform::ui::IMessageTarget {
public:
    CWindow();
    ~CWindow() override;
    // A window deleted on another thread is destroyed on the GUI thread, whole: that thread may
    // be painting it or handling its input, and would otherwise run the handlers of a derived
    // part that is already gone. A window object that ends with its scope or its owner must end
    // on the GUI thread itself.
    void operator delete(CWindow* window, std::destroying_delete_t);
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // The class name says which kind of window it stands for ("Static", "Button", ...); style
    // bits are the layer's (WS_CHILD, WS_POPUP, WS_VISIBLE); menu is a child's control id.
    virtual bool Create(WindowHandle parent, const char* className, uint32_t style, const Bounds* bounds,
                        const std::string& title, uint32_t menu);
    virtual bool CreateInRect(WindowHandle parent, const char* className, uint32_t style, const WindowRect* rect,
                              const std::string& title, uint32_t menu);
    virtual bool CreateEx(WindowHandle parent, const char* className, uint32_t exStyle, uint32_t style,
                          const WindowRect* rect, const std::string& title, uint32_t menu);
    virtual void Show(bool show);
    virtual void Redraw();
    virtual void Dismiss();
    virtual void SetBackgroundColor(int colorId);
    virtual void SetChecked(bool checked);
    virtual bool IsChecked() const;
    virtual bool IsSelected() const;
    virtual void SetSelected(bool selected);

    virtual void OnPaint(WindowHandle window);
    virtual bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags);
    virtual bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags);
    virtual bool OnRButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags);
    virtual bool OnRButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags);
    virtual void OnCaptureChanged(WindowHandle window, WindowHandle gaining);
    virtual void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags);
    // An edit below asks for its colours: fill `colors` and answer the address of the QBrush of
    // its field; 0 keeps the system's colours.
    virtual LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                                   int type);
    virtual void OnKeyDown(WindowHandle window, uint32_t virtualKey, bool down, int repeat, uint32_t keyFlags);
    virtual void OnChar(WindowHandle window, uint32_t character, int repeat);
    virtual void OnKillFocus(WindowHandle window, WindowHandle gaining);
    virtual void OnSetFocus(WindowHandle window, WindowHandle losing);
    virtual void OnDestroy(WindowHandle window);
    virtual void OnTimer(WindowHandle window, uintptr_t timerId);
    virtual void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode);
    virtual LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
    virtual void OnSize(WindowHandle window, int sizeType, int width, int height);
    virtual void OnMove(WindowHandle window, int x, int y);
    virtual void OnShowWindow(WindowHandle window, bool show, int status);
    virtual void OnActivateApp(WindowHandle window, bool active, uint32_t threadId);
    // Non-zero: the handler chose the pointer shape (platform::ui::SetWindowCursor).
    virtual LResult OnSetCursor(WindowHandle window, WindowHandle cursorWindow, uint32_t hitTest,
                                uint32_t mouseMessage);

    WindowHandle Handle() const { return window_; }
    CTheme* Theme() const { return theme_; }
    // The DPI percentage the window was made at: its handlers run with g_dpiScale at this value.
    int DpiScale() const { return dpiScale_; }
    int BackgroundColorId() const { return backgroundColorId_; }
    int HighlightColorId() const { return highlightColorId_; }
    // The fill while selected; no repaint.
    void SetHighlightColorId(int colorId) { highlightColorId_ = colorId; }
    // Position and size in the parent's client coordinates (the screen for a top-level window);
    // no call when neither changed.
    void SetWindowRect(const WindowRect& rect);
    Bounds GetBoundsInParent() const;
    std::string GetWindowTextString() const;
    // Mouse input passes through to the window below.
    void SetHitTransparent(bool transparent);

    // Drawing helpers of owner-drawn windows (view/draw.cpp).
    bool DrawImage(QPainter& painter, const QImage* image, const WindowRect* rect = nullptr) const;
    void DrawDotFade(QPainter& painter, int width, int height) const;

    // Cracks one message and calls its handler; the handler's result.
    LResult WindowMessageDispatch(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

protected:
    bool OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                         LResult& result) override;

    WindowHandle window_ = platform::ui::kNoWindow;
    CTheme* theme_;
    int dpiScale_;
    int backgroundColorId_ = 11;
    int highlightColorId_ = 11;
    bool subclass_ = true;
    bool callDefault_ = true;  // a handler clears it to stop the default processing
    bool selected_ = false;
    bool checked_ = false;
    bool hitTransparent_ = false;
};

// The window's rectangle on the screen holds the point (false for no window).
bool IsScreenPointInWindow(WindowHandle window, platform::ui::Point screenPoint);
// A point of the window's client area on the screen ({0, 0} for no window).
platform::ui::Point ClientPointToScreen(WindowHandle window, int x, int y);

// No message reaches the window's target any more once this returns. Any thread.
void DetachWindowTarget(WindowHandle window);

// WM_COMMAND as buttons and labels send it: id in the low word, notify value in the high word.
LResult SendCommand(WindowHandle to, uint32_t id, uint32_t notifyCode, WindowHandle control);

}  // namespace ui
