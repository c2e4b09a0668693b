/*
 * Offers a Win32-style window API over Qt widgets: callers hold numeric handles, and FindHost
 * leads from a handle to its HostWidget. Messages reach a host at once through SendMessage, or
 * later through the dispatcher and DeliverPostedMessage when sent with PostMessage. Mouse capture
 * is one handle shared by the capture functions, EnableWindow and ForgetCapture. Window state
 * belongs to the GUI thread, and DestroyWindow ends the handles before the widgets are deleted.
 */
#include "platform/ui/window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <atomic>
#include <vector>

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"

namespace platform::ui {

using detail::FindHost;
using detail::HostWidget;

namespace {

// Counts upward, so a new window does not take over the number of one just destroyed and a stale
// handle finds no host.
std::atomic<WindowHandle> g_nextHandle{0x10000};
WindowHandle g_capture = kNoWindow;  // GUI thread only

// WS_CHILD decides first: a child becomes a plain widget whatever the other bits say. A top-level
// window without WS_CAPTION but with WS_EX_TOPMOST becomes frameless and stays on top.
Qt::WindowFlags FlagsForStyle(uint32_t style, uint32_t exStyle) {
    if (style & WS_CHILD) return Qt::Widget;
    Qt::WindowFlags flags = Qt::Window;
    if (!(style & WS_CAPTION)) flags |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Every host below `host` (children and owned windows), deepest last.
void CollectHosts(QWidget* widget, std::vector<HostWidget*>& out) {
    // A host is added before those below it. Plain widgets are searched as well, since a host may
    // sit inside one.
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (!childWidget) continue;
        if (auto* host = dynamic_cast<HostWidget*>(childWidget)) out.push_back(host);
        CollectHosts(childWidget, out);
    }
}

}  // namespace

WindowHandle CreateWindow(const WindowParams& params) {
    CheckOnGuiThread();
    // Qt widgets may be created on the GUI thread only, so a call from another thread ends without
    // a window.
    if (!IsGuiThread()) return kNoWindow;
    HostWidget* parent = nullptr;
    if (params.parent != kNoWindow) {
        parent = FindHost(params.parent);
        // An unknown parent is a failure; it does not quietly produce a top-level window.
        if (!parent) return kNoWindow;
    }
    const WindowHandle handle = g_nextHandle.fetch_add(1);
    auto* host = new HostWidget(handle, parent, FlagsForStyle(params.style, params.exStyle), params);
    // Place and title are set before the window is shown, so it does not first appear elsewhere or
    // untitled.
    host->ApplyGeometry(params.bounds);
    host->SetText(params.title);
    if (params.style & WS_VISIBLE)
        host->show();
    else
        host->hide();  // an explicit hide: not shown with its parent
    return handle;
}

// Destroys a window and every host below it in steps: mark all, send WM_DESTROY to each,
// unregister all, then leave the widgets to Qt. False for an unknown handle, another thread or a
// window already being destroyed.
bool DestroyWindow(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host || host->Destroying() || !IsGuiThread()) return false;
    std::vector<HostWidget*> hosts{host};
    CollectHosts(host, hosts);
    // All are marked before the first WM_DESTROY, so a handler that calls DestroyWindow on any
    // window of this tree gets false instead of starting a nested teardown.
    for (HostWidget* each : hosts) each->SetDestroying();
    for (HostWidget* each : hosts) {
        LResult ignored;
        // Parents hear of it before their children. The handles still resolve here, so a handler
        // can look up the other windows of the tree.
        each->Deliver(WM_DESTROY, 0, 0, ignored);
        each->SetTarget(nullptr);
    }
    // The handles end now; the widgets go once control is back in a loop, since a handler of
    // one of them may still be running below us.
    for (HostWidget* each : hosts) detail::UnregisterHost(each);
    // Hidden at once because the deletion waits. Deleting the top host also deletes the widgets
    // below it, which Qt parents own.
    host->hide();
    host->deleteLater();
    return true;
}

void SetWindowTarget(WindowHandle window, IMessageTarget* target) {
    CheckOnGuiThread();
    if (HostWidget* host = FindHost(window)) host->SetTarget(target);
}

// Turns false as soon as DestroyWindow unregisters the host, even though the widget exists a
// little longer.
bool IsWindow(WindowHandle window) { return FindHost(window) != nullptr; }

WindowHandle GetParent(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    return host ? detail::HandleOf(host->parentWidget()) : kNoWindow;
}

uint32_t GetWindowId(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    return host ? host->Id() : 0;
}

WindowHandle FindChildById(WindowHandle parent, uint32_t id) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(parent);
    if (!host) return kNoWindow;
    for (QObject* child : host->children()) {
        auto* childHost = dynamic_cast<HostWidget*>(child);
        // Looks at direct children only and skips owned top-level windows, which are Qt children
        // too. With duplicate ids the first in Qt's child order wins.
        if (childHost && !childHost->isWindow() && childHost->Id() == id) return childHost->Handle();
    }
    return kNoWindow;
}

bool ShowWindow(WindowHandle window, bool show) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    // Returns the visibility before the change. isVisible is also false while a parent is hidden,
    // so showing a child of a hidden window twice returns false both times.
    const bool wasVisible = host->isVisible();
    host->setVisible(show);
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    return host && host->isVisible();
}

std::optional<Rect> GetWindowBounds(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return std::nullopt;
    // A top-level window reports its frame, title bar included, in screen coordinates; a child
    // reports its place within its parent.
    const QRect r = host->isWindow() ? host->frameGeometry() : host->geometry();
    return Rect{r.x(), r.y(), r.width(), r.height()};
}

bool SetWindowBounds(WindowHandle window, const Rect& bounds) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    host->ApplyGeometry(bounds);
    return true;
}

std::optional<Rect> GetClientRect(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return std::nullopt;
    // The origin is the client area's own corner and hence 0,0; the size leaves out the window
    // frame.
    return Rect{0, 0, host->width(), host->height()};
}

std::optional<Point> ClientToScreen(WindowHandle window, Point point) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return std::nullopt;
    const QPoint p = host->mapToGlobal(QPoint(point.x, point.y));
    return Point{p.x(), p.y()};
}

std::optional<Point> ScreenToClient(WindowHandle window, Point point) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return std::nullopt;
    const QPoint p = host->mapFromGlobal(QPoint(point.x, point.y));
    return Point{p.x(), p.y()};
}

void RaiseWindow(WindowHandle window) {
    CheckOnGuiThread();
    if (HostWidget* host = FindHost(window)) host->raise();
}

void SetMouseTransparent(WindowHandle window, bool transparent) {
    CheckOnGuiThread();
    // Qt applies this to the children too: mouse events go to whatever lies beneath, as if none of
    // them were there.
    if (HostWidget* host = FindHost(window)) host->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

bool MinimizeWindow(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    // Only a top-level window can be minimized; a child gives false.
    if (!host || !host->isWindow()) return false;
    host->showMinimized();
    return true;
}

// A widget has a single mask, so this call, SetWindowRoundRect and SetWindowHole replace each
// other's shape. An empty rectangle in any of them restores the full window.
bool SetWindowEllipse(WindowHandle window, const Rect& ellipse) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    if (ellipse.width <= 0 || ellipse.height <= 0)
        host->clearMask();
    else
        host->setMask(QRegion(ellipse.x, ellipse.y, ellipse.width, ellipse.height, QRegion::Ellipse));
    host->update();
    return true;
}

bool SetWindowRoundRect(WindowHandle window, const Rect& rect, int cornerWidth, int cornerHeight) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    if (rect.width <= 0 || rect.height <= 0) {
        host->clearMask();
    } else {
        QPainterPath path;
        // The corner sizes are full diameters while Qt wants radii: a cornerWidth of 20 gives a
        // radius of 10.
        path.addRoundedRect(QRectF(rect.x, rect.y, rect.width, rect.height), cornerWidth / 2.0, cornerHeight / 2.0);
        host->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    host->update();
    return true;
}

bool SetWindowHole(WindowHandle window, const Rect& hole) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    // The visible part is the host's present rectangle less the hole. A 200 x 100 host with a 40 x
    // 30 hole at 50,20 loses x 50 to 89 and y 20 to 49.
    if (hole.width <= 0 || hole.height <= 0)
        host->clearMask();
    else
        host->setMask(QRegion(host->rect()).subtracted(QRegion(hole.x, hole.y, hole.width, hole.height)));
    host->update();
    return true;
}

bool SetLayeredColorKey(WindowHandle window, uint32_t colorRef) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    host->SetColorKey(colorRef);
    return true;
}

bool SetLayeredAlpha(WindowHandle window, uint8_t alpha) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    host->SetAlpha(alpha);
    return true;
}

bool SetWindowCursor(WindowHandle window, CursorShape shape) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    host->setCursor(shape == CursorShape::kHand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return true;
}

CursorShape GetWindowCursor(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    // cursor() also returns a shape inherited from the parent. Testing WA_SetCursor first makes a
    // child without a cursor of its own report kArrow under a hand-cursor parent.
    return host && host->testAttribute(Qt::WA_SetCursor) && host->cursor().shape() == Qt::PointingHandCursor
               ? CursorShape::kHand
               : CursorShape::kArrow;
}

// Sends a press and a release to whichever widget of this application lies at the point now; false
// when there is none.
bool ReplayClick(Point screenPoint, bool rightButton) {
    CheckOnGuiThread();
    if (!IsGuiThread()) return false;
    const QPoint global(screenPoint.x, screenPoint.y);
    QWidget* widget = QApplication::widgetAt(global);
    if (!widget) return false;
    const QPointF local = widget->mapFromGlobal(QPointF(global));
    const Qt::MouseButton button = rightButton ? Qt::RightButton : Qt::LeftButton;
    // Queued like real input, so the closing handler finishes first; events for a widget
    // deleted meanwhile are dropped by Qt.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, QPointF(global), button,
                                                        button, Qt::NoModifier));
    // The buttons argument is the state after the event, hence the button itself for the press and
    // NoButton for the release.
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, QPointF(global), button,
                                                        Qt::NoButton, Qt::NoModifier));
    return true;
}

bool SetWindowText(WindowHandle window, const std::string& text) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    host->SetText(text);
    return true;
}

std::string GetWindowText(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    return host ? host->Text() : std::string();
}

void InvalidateWindow(WindowHandle window) {
    CheckOnGuiThread();
    if (HostWidget* host = FindHost(window)) host->update();
}

void UpdateWindow(WindowHandle window) {
    CheckOnGuiThread();
    // repaint draws before it returns, whereas InvalidateWindow only schedules a paint that Qt may
    // merge with others.
    if (HostWidget* host = FindHost(window)) host->repaint();
}

bool SetFocus(WindowHandle window) {
    CheckOnGuiThread();
    if (window == kNoWindow) {
        // No window means clearing the focus, which succeeds even when nothing had it.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        return true;
    }
    HostWidget* host = FindHost(window);
    if (!host) return false;
    host->setFocus(Qt::OtherFocusReason);
    return true;
}

WindowHandle GetFocus() { return detail::HandleOf(QApplication::focusWidget()); }

// Returns whether the window was disabled before, so false can mean either "was enabled" or an
// unknown handle.
bool EnableWindow(WindowHandle window, bool enable) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    if (!host) return false;
    const bool wasDisabled = !host->IsSelfEnabled();
    // No change, no message: enabling an enabled window compares false with false and returns
    // false without WM_ENABLE.
    if (wasDisabled == !enable) return wasDisabled;
    // Stored before any handler runs, so those called for WM_CAPTURECHANGED and WM_ENABLE already
    // see the new state.
    host->SetSelfEnabled(enable);
    if (!enable && g_capture != kNoWindow) {
        // A disabled window gives up the capture it or a window below it holds.
        for (HostWidget* holder = FindHost(g_capture); holder; holder = detail::HostOf(holder->parentWidget())) {
            if (holder == host) {
                ReleaseCapture();
                break;
            }
            // The walk stops at the top-level window, so disabling an owner does not take the
            // capture from a window it owns.
            if (holder->isWindow()) break;
        }
    }
    LResult ignored;
    host->Deliver(WM_ENABLE, enable ? 1 : 0, 0, ignored);
    return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    return host && host->IsSelfEnabled();
}

WindowHandle SetCapture(WindowHandle window) {
    CheckOnGuiThread();
    const WindowHandle previous = g_capture;
    // An unknown window leaves the capture as it is, and setting the present holder again sends no
    // message.
    if (!FindHost(window) || previous == window) return previous;
    // Stored before the loser is told, so GetCapture in its handler names the new holder, which
    // lParam carries too.
    g_capture = window;
    if (HostWidget* loser = FindHost(previous)) {
        LResult ignored;
        loser->Deliver(WM_CAPTURECHANGED, 0, static_cast<LParam>(window), ignored);
    }
    return previous;
}

bool ReleaseCapture() {
    CheckOnGuiThread();
    const WindowHandle previous = g_capture;
    // Cleared before the message goes out, so the handler finds no capture when it asks.
    g_capture = kNoWindow;
    if (HostWidget* loser = FindHost(previous)) {
        LResult ignored;
        loser->Deliver(WM_CAPTURECHANGED, 0, 0, ignored);
    }
    // True even when nothing held the capture.
    return true;
}

WindowHandle GetCapture() { return g_capture; }

bool SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    return host && host->SetTimer(id, intervalMs);
}

bool KillTimer(WindowHandle window, uintptr_t id) {
    CheckOnGuiThread();
    HostWidget* host = FindHost(window);
    return host && host->KillTimer(id);
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    // Delivery is direct and is not carried over to the GUI thread: from another thread the
    // message is dropped and the result is 0.
    if (!IsGuiThread()) return 0;
    HostWidget* host = FindHost(window);
    return host ? host->DeliverWithDefault(message, wParam, lParam) : 0;
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, Payload payload) {
    // Checks the window at posting time only. It may be destroyed while the message waits, so
    // DeliverPostedMessage looks it up again.
    if (!IsWindow(window)) return false;  // the payload is freed on return
    return detail::PostToDispatcher(
        new detail::PostedMessageEvent(window, message, wParam, lParam, std::move(payload)));
}

namespace detail {

WindowHandle CaptureHolder() { return g_capture; }

// Drops the capture without WM_CAPTURECHANGED, unlike ReleaseCapture, and only if this window
// holds it.
void ForgetCapture(WindowHandle window) {
    if (g_capture == window) g_capture = kNoWindow;
}

bool IsInputBlocked(QWidget* receiver) {
    // Climbs from the receiver up to and including its top-level window. A disabled host blocks
    // the widgets inside it, but a disabled owner does not block a dialog it owns.
    for (QWidget* widget = receiver; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        auto* host = dynamic_cast<HostWidget*>(widget);
        if (host && !host->IsSelfEnabled()) return true;
    }
    return false;
}

void DeliverPostedMessage(PostedMessageEvent& event) {
    // The mask drops the low four bits, so a wParam of SC_CLOSE + 2 still counts as a close. Such
    // a close ends the innermost loop, if that loop asks for it, and never reaches the window.
    if (event.message == WM_SYSCOMMAND && (event.wParam & 0xFFF0) == SC_CLOSE && InnermostLoopEndsOnSysClose()) {
        QuitInnermostLoop(static_cast<int>(SC_CLOSE));
        return;
    }
    // A message whose window is gone by now is dropped.
    if (HostWidget* host = FindHost(event.window)) host->DeliverWithDefault(event.message, event.wParam, event.lParam);
}

}  // namespace detail
}  // namespace platform::ui
