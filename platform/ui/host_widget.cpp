/*
 * Turns Qt events into window messages for one widget and keeps the table that maps window handles
 * to these widgets. Input, size, focus and timer events enter through event(), or through
 * DeliverMouse when another window's mouse input is captured, and go to the message target. Clicks
 * that the target leaves unanswered fall to DefaultMouse, and painting runs as a WM_PAINT with
 * painter_ set for its duration. The table and each host's preview sink share one lock, because
 * other threads look both up while the GUI thread changes them.
 */
#include "platform/ui/host_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QTimerEvent>
#include <QWindowStateChangeEvent>
#include <QWheelEvent>
#include <mutex>
#include <unordered_map>

#include "platform/ui/class_control.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/widget_preview_sink.h"

namespace platform::ui::detail {

namespace {

// Lookups come from any thread (IsWindow, posting, preview sinks); changes from the GUI thread.
std::mutex g_hostsLock;
// The pointers do not own their hosts. An entry lives from the host's constructor until
// UnregisterHost.
std::unordered_map<WindowHandle, HostWidget*> g_hosts;

// Packs the held buttons and modifiers into one mask: the left button with Shift gives MK_LBUTTON
// | MK_SHIFT. On a release, Qt's button set no longer holds the released button, so its flag is
// missing.
WParam KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WParam flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// The second press of a middle double-click is reported as a plain WM_MBUTTONDOWN. Moves carry no
// button and take the default branch.
uint32_t MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    const bool right = button == Qt::RightButton;
    const bool middle = button == Qt::MiddleButton;
    switch (type) {
    case QEvent::MouseButtonPress:
        return right ? WM_RBUTTONDOWN : middle ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    case QEvent::MouseButtonDblClick:
        return right ? WM_RBUTTONDBLCLK : middle ? WM_MBUTTONDOWN : WM_LBUTTONDBLCLK;
    case QEvent::MouseButtonRelease:
        return right ? WM_RBUTTONUP : middle ? WM_MBUTTONUP : WM_LBUTTONUP;
    default:
        return WM_MOUSEMOVE;
    }
}

}  // namespace

// Double-clicks count when the class asks for them or when a static has SS_NOTIFY; for other hosts
// DeliverMouse turns them into presses.
HostWidget::HostWidget(WindowHandle handle, QWidget* parent, Qt::WindowFlags flags, const WindowParams& params)
    : QWidget(parent, flags),
      handle_(handle),
      id_(params.id),
      doubleClicks_(params.doubleClicks ||
                    (params.windowClass == WindowClass::kStatic && (params.style & SS_NOTIFY) != 0)),
      windowClass_(params.windowClass),
      target_(params.target) {
    setMouseTracking(true);  // moves without a pressed button arrive as well
    // Neither a click nor Tab gives the host itself the focus; it has to be set by code, and with
    // a control the focus proxy passes it on to the control's body.
    setFocusPolicy(Qt::NoFocus);
    {
        std::lock_guard<std::mutex> guard(g_hostsLock);
        g_hosts[handle_] = this;
    }
    // After registration: a combo box creates its edit field's window below its own.
    control_ = MakeClassControl(*this, params);
    if (control_) setFocusProxy(control_->Body());
}

HostWidget::~HostWidget() {
    // Qt takes the focus from a widget's children only in ~QWidget, when this part is gone: a
    // focused field below would report its focus loss to a half-destroyed host. It goes now.
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == this || isAncestorOf(focused))) focused->clearFocus();
    UnregisterHost(this);
}

// False means that there is no target or that it left the message unanswered, so the caller may
// apply a default. The result starts at 0 in both cases.
bool HostWidget::Deliver(uint32_t message, WParam wParam, LParam lParam, LResult& result) {
    result = 0;
    return target_ && target_->OnWindowMessage(handle_, message, wParam, lParam, result);
}

// The target is asked first, then the class control, then the built-in defaults. An unanswered
// SC_CLOSE comes back through here as WM_CLOSE, so target and control can each still keep the
// window open before DestroyWindow runs. The mask drops the low four bits of the command, which
// Win32 reserves for the system, so SC_CLOSE | 2 still counts as a close.
LResult HostWidget::DeliverWithDefault(uint32_t message, WParam wParam, LParam lParam) {
    LResult result = 0;
    if (Deliver(message, wParam, lParam, result)) return result;
    if (control_ && control_->DefaultMessage(message, wParam, lParam, result)) return result;
    // The default answers of the few messages that have one: a close request closes the window.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return DeliverWithDefault(WM_CLOSE, 0, 0);
    if (message == WM_CLOSE) DestroyWindow(handle_);
    return 0;
}

// Serves the host's own events and those the dispatcher redirects to the capture holder, so the
// point can lie outside the widget, with negative coordinates too. A double-click becomes a press
// where double-clicks are off: two quick clicks on such a button then give down, up, down, up, and
// neither is lost.
void HostWidget::DeliverMouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers, QPoint local) {
    if (type == QEvent::MouseButtonDblClick && !doubleClicks_) type = QEvent::MouseButtonPress;
    LResult ignored;
    const uint32_t message = MouseMessage(type, button);
    if (!Deliver(message, KeyFlags(buttons, modifiers), MakeLParam(local.x(), local.y()), ignored))
        DefaultMouse(message, local);
}

// Gives statics and buttons their click notices, sent to the nearest host above. A button takes
// the capture on the press, so the release arrives here even when the pointer has left it; only a
// release inside its rectangle counts as a click.
void HostWidget::DefaultMouse(uint32_t message, QPoint local) {
    const WindowHandle parent = HandleOf(parentWidget());
    if (windowClass_ == WindowClass::kStatic) {
        if (message == WM_LBUTTONDBLCLK && doubleClicks_ && !isWindow())
            SendMessage(parent, WM_COMMAND, MakeWParam(id_, STN_DBLCLK), static_cast<LParam>(handle_));
        return;
    }
    if (windowClass_ != WindowClass::kButton) return;
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        buttonPressed_ = true;
        ::platform::ui::SetCapture(handle_);
    } else if (message == WM_LBUTTONUP && buttonPressed_) {
        buttonPressed_ = false;
        if (CaptureHolder() != handle_) return;  // the press was taken away
        // The capture ends before the notice goes out, so a handler that opens a window or runs a
        // loop does not start with the mouse still tied to this button.
        ReleaseCapture();
        if (rect().contains(local) && !isWindow())
            SendMessage(parent, WM_COMMAND, MakeWParam(id_, BN_CLICKED), static_cast<LParam>(handle_));
    }
}

void HostWidget::DeliverSetCursor() {
    LResult ignored = 0;
    // With no answer from the target, the widget drops its own cursor and shows the one inherited
    // from its parent.
    if (!Deliver(WM_SETCURSOR, handle_, MakeLParam(HTCLIENT, WM_MOUSEMOVE), ignored)) unsetCursor();
}

void HostWidget::SetColorKey(uint32_t colorRef) {
    colorKey_ = colorRef & 0xFFFFFF;
    update();
}

void HostWidget::SetAlpha(uint8_t alpha) {
    alpha_ = alpha;
    update();
}

// Sends WM_KEYDOWN and then one WM_CHAR per UTF-16 unit of the text, so a character outside the
// basic plane arrives as two. A key without a virtual code skips WM_KEYDOWN but still types its
// text. Bit 29 marks Alt, bit 30 a key that was already down, bit 31 a release: a plain release
// carries 0xC0000001, an auto-repeated press 0x40000001.
bool HostWidget::DeliverKey(QKeyEvent* event, bool down) {
    const uint32_t vk = VirtualKeyFromQt(event->key());
    LParam flags = 1;  // repeat count
    if (event->modifiers() & Qt::AltModifier) flags |= LParam{1} << 29;
    if (event->isAutoRepeat() || !down) flags |= LParam{1} << 30;  // the key was down before
    LResult ignored;
    if (!down) return vk && Deliver(WM_KEYUP, vk, flags | (LParam{1} << 31), ignored);
    bool swallowed = vk && Deliver(WM_KEYDOWN, vk, flags, ignored);
    // The Delete key types nothing (X11 gives it the text DEL).
    if (vk == VK_DELETE) return swallowed;
    // Deliver stands left of the || so that every character is sent, even after an earlier message
    // was swallowed.
    for (const QChar c : event->text()) swallowed = Deliver(WM_CHAR, c.unicode(), flags, ignored) || swallowed;
    return swallowed;
}

// painter_ is valid only while the target handles WM_PAINT. It is cleared afterwards because the
// painter belongs to the caller.
bool HostWidget::DeliverPaint(QPainter& painter) {
    painter_ = &painter;
    LResult ignored;
    const bool painted = Deliver(WM_PAINT, 0, 0, ignored);
    painter_ = nullptr;
    return painted;
}

// An adopted control keeps its own place: adopted_ stops the resize handler from stretching its
// body over this host.
void HostWidget::AdoptControl(std::unique_ptr<ClassControl> control) {
    control_ = std::move(control);
    adopted_ = true;
    if (control_) setFocusProxy(control_->Body());
}

void HostWidget::ApplyGeometry(const Rect& bounds) {
    const int height = control_ ? control_->VisibleHeight(bounds.height) : bounds.height;
    setGeometry(bounds.x, bounds.y, bounds.width, height);
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is recorded
    // here as well; otherwise a preview sink would get the old one.
    NoteSize();
}

std::string HostWidget::Text() const { return control_ ? control_->Text() : windowTitle().toStdString(); }

void HostWidget::SetText(const std::string& text) {
    if (control_)
        control_->SetText(text);
    else
        setWindowTitle(QString::fromStdString(text));
}

// Setting an id that already runs replaces its timer. The interval is capped because Qt takes a
// signed int: 0xFFFFFFFF becomes 0x7FFFFFFF instead of turning negative. If Qt starts no timer,
// the old one is gone all the same.
bool HostWidget::SetTimer(uintptr_t id, uint32_t intervalMs) {
    KillTimer(id);
    const int qtId = startTimer(static_cast<int>(std::min<uint32_t>(intervalMs, 0x7FFFFFFF)));
    if (qtId == 0) return false;
    timers_[id] = qtId;
    return true;
}

bool HostWidget::KillTimer(uintptr_t id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    killTimer(it->second);
    timers_.erase(it);
    return true;
}

// Created on first request. The caller must hold g_hostsLock, which is not taken here because
// ProvidePreviewSink already has it and the mutex is not recursive. The stored sizes are read
// instead of width() and height(), since the request may come from another thread.
std::shared_ptr<WidgetPreviewSink> HostWidget::PreviewSink() {
    if (!sink_) sink_ = std::make_shared<WidgetPreviewSink>(handle_, width_.load(), height_.load(), showing_.load());
    return sink_;
}

// The stored size changes before the lock is taken. A sink created just before gets the new size
// from SetSize, and one created later reads it from the stored values, so neither keeps an old
// size.
void HostWidget::NoteSize() {
    width_ = width();
    height_ = height();
    std::lock_guard<std::mutex> guard(g_hostsLock);
    if (sink_) sink_->SetSize(width(), height());
}

void HostWidget::NoteShowing(bool showing) {
    showing_ = showing;
    std::lock_guard<std::mutex> guard(g_hostsLock);
    if (sink_) sink_->SetShowing(showing);
}

bool HostWidget::event(QEvent* event) {
    LResult ignored;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseMove) DeliverSetCursor();
        DeliverMouse(event->type(), mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->position().toPoint());
        // The event stays accepted, so Qt does not offer it to the parent widget as well, even if
        // the target left the message unanswered.
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint global = wheel->globalPosition().toPoint();
        const WParam keys = KeyFlags(wheel->buttons(), wheel->modifiers());
        // A notch turns one way: sideways when the wheel has no up-down part.
        const QPoint delta = wheel->angleDelta();
        const bool sideways = delta.y() == 0 && delta.x() != 0;
        Deliver(sideways ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
                MakeWParam(keys, static_cast<uint32_t>(sideways ? -delta.x() : delta.y())),
                MakeLParam(global.x(), global.y()), ignored);
        return true;
    }
    case QEvent::Leave:
        Deliver(WM_MOUSELEAVE, 0, 0, ignored);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        DeliverKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        return true;
    case QEvent::FocusIn:
        Deliver(WM_SETFOCUS, 0, 0, ignored);
        return true;
    case QEvent::FocusOut:
        // Qt has already switched its focus widget at this point, so wParam names the window that
        // gains the focus, or kNoWindow if it belongs to no host.
        Deliver(WM_KILLFOCUS, HandleOf(QApplication::focusWidget()), 0, ignored);
        return true;
    case QEvent::Resize: {
        NoteSize();
        // The body is laid out before WM_SIZE goes out, so the handler finds the control at its
        // new size.
        if (control_ && !adopted_) control_->Body()->setGeometry(rect());
        const WParam type = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Deliver(WM_SIZE, type, MakeLParam(width(), height()), ignored);
        return true;
    }
    case QEvent::WindowStateChange: {
        // A minimise or its restore changes no size, so Qt sends no resize for it: the window
        // hears of both as the sizes a minimise and a restore report.
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasMinimized = (change->oldState() & Qt::WindowMinimized) != 0;
        if (isWindow() && wasMinimized != isMinimized())
            Deliver(WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED, MakeLParam(width(), height()), ignored);
        return QWidget::event(event);
    }
    case QEvent::Move: {
        // A top window reports the screen position of its client area, without the frame that
        // pos() would include; a child reports its place within its parent.
        const QPoint at = isWindow() ? mapToGlobal(QPoint(0, 0)) : pos();
        Deliver(WM_MOVE, 0, MakeLParam(at.x(), at.y()), ignored);
        return true;
    }
    case QEvent::Show:
    case QEvent::Hide:
        // Minimising the top window sends its children spontaneous hide events too.
        NoteShowing(event->type() == QEvent::Show);
        Deliver(WM_SHOWWINDOW, event->type() == QEvent::Show ? 1 : 0, 0, ignored);
        return QWidget::event(event);
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (isWindow()) Deliver(WM_ACTIVATEAPP, event->type() == QEvent::WindowActivate ? 1 : 0, 0, ignored);
        return true;
    case QEvent::Timer: {
        const int qtId = static_cast<QTimerEvent*>(event)->timerId();
        for (const auto& [id, running] : timers_) {
            if (running == qtId) {
                // The handler may stop or restart timers and so change timers_, which is why the
                // loop is left right after the delivery.
                Deliver(WM_TIMER, id, 0, ignored);
                return true;
            }
        }
        return true;
    }
    case QEvent::Close:
        // The window manager's close button: a close request through the message queue, so a
        // modal loop can end on it; the window itself decides (default: it is destroyed).
        event->ignore();
        PostMessage(handle_, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    default:
        return QWidget::event(event);
    }
}

// Paints into a transparent image first. The colour key needs finished pixels to compare, and the
// alpha must fade the picture as a whole; applied to each drawing step, it would let overlapping
// shapes show through one another.
void HostWidget::PaintLayered(QPainter& screen) {
    QImage layer(size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter_ = &painter;
        LResult ignored;
        Deliver(WM_PAINT, 0, 0, ignored);
        painter_ = nullptr;
    }
    if (colorKey_) {
        // The key holds red in its lowest byte, while QRgb holds blue there: 0xFF8040 becomes red
        // 0x40, green 0x80, blue 0xFF, that is 0xFF4080FF. Only fully opaque pixels of exactly
        // this colour match, so edges blended with the key colour stay visible.
        const QRgb key = qRgb(*colorKey_ & 0xFF, (*colorKey_ >> 8) & 0xFF, (*colorKey_ >> 16) & 0xFF);
        for (int y = 0; y < layer.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
            for (int x = 0; x < layer.width(); ++x) {
                if (row[x] == key) row[x] = 0;
            }
        }
    }
    screen.setOpacity(alpha_ / 255.0);
    screen.drawImage(0, 0, layer);
    // The same painter goes on to draw the preview, which must not inherit the window's alpha.
    screen.setOpacity(1.0);
}

void HostWidget::paintEvent(QPaintEvent*) {
    if (control_) return;  // the control paints, offering its paint to the target first
    QPainter painter(this);
    if (colorKey_ || alpha_ < 255) {
        PaintLayered(painter);
    } else {
        painter_ = &painter;
        LResult ignored;
        Deliver(WM_PAINT, 0, 0, ignored);
        painter_ = nullptr;
    }
    // The sink is copied under the lock and drawn after it is released, so a long draw does not
    // hold up lookups from other threads.
    std::shared_ptr<WidgetPreviewSink> sink;
    {
        std::lock_guard<std::mutex> guard(g_hostsLock);
        sink = sink_;
    }
    if (sink) sink->Draw(painter, rect());
}

// The lock covers only the lookup. Hosts are removed on the GUI thread, so the returned pointer
// can be relied on only there; other threads can use it no further than as a test for null.
HostWidget* FindHost(WindowHandle window) {
    std::lock_guard<std::mutex> guard(g_hostsLock);
    const auto it = g_hosts.find(window);
    return it == g_hosts.end() ? nullptr : it->second;
}

// The walk stops at the first top-level widget, so a dialog does not resolve to the window that
// owns it. A HostedPart that names a host wins over its Qt parents, which is how a combo box's
// edit field answers for its own window.
HostWidget* HostOf(QWidget* widget) {
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (auto* host = dynamic_cast<HostWidget*>(widget)) return host;
        if (auto* part = dynamic_cast<HostedPart*>(widget); part && part->OwnHost()) return part->OwnHost();
    }
    return nullptr;
}

WindowHandle HandleOf(QWidget* widget) {
    HostWidget* host = HostOf(widget);
    return host ? host->Handle() : kNoWindow;
}

void UnregisterHost(HostWidget* host) {
    ForgetCapture(host->Handle());
    std::lock_guard<std::mutex> guard(g_hostsLock);
    g_hosts.erase(host->Handle());
    // Others may share the sink and keep it longer than the host, so it is detached while the host
    // still exists.
    if (host->sink_) host->sink_->Detach();
}

void DestroyAllHosts() {
    std::vector<HostWidget*> topLevels;
    {
        std::lock_guard<std::mutex> guard(g_hostsLock);
        for (const auto& [handle, host] : g_hosts) {
            host->SetTarget(nullptr);  // their owners may be gone: no message any more
            if (!host->parentWidget()) topLevels.push_back(host);
        }
    }
    // Deleting happens after the lock is released, because each destructor takes it again in
    // UnregisterHost. Hosts with a parent are left out of the list: Qt deletes them along with it,
    // and listing them would delete them twice.
    for (HostWidget* host : topLevels) delete host;
}

// Holding the lock until the sink is returned keeps the host registered meanwhile, since
// UnregisterHost needs the same lock. A host already being destroyed gives none.
std::shared_ptr<IPreviewSink> ProvidePreviewSink(WindowHandle window) {
    std::lock_guard<std::mutex> guard(g_hostsLock);
    const auto it = g_hosts.find(window);
    if (it == g_hosts.end() || it->second->Destroying()) return nullptr;
    return it->second->PreviewSink();
}

}  // namespace platform::ui::detail
