/*
 * Turns test steps into Qt mouse and key events and delivers them synchronously with sendEvent, so
 * the handlers have run when a call returns. The mouse functions all go through Send, which finds
 * the host widget of a window handle; clicks and double clicks are built from presses and
 * releases. Keys take no window handle but follow the application's current focus, so FocusWindow
 * normally comes before KeyClick or TypeText.
 */
#include "tests/tools/ui_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"

namespace kvtest {

namespace {

void Send(platform::ui::WindowHandle window, QEvent::Type type, platform::ui::Point at, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QWidget* widget = platform::ui::detail::FindHost(window);
    // Without a host widget the event is silently dropped.
    if (!widget) return;
    const QPointF local(at.x, at.y);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

Qt::MouseButton QtButton(Mouse button) { return button == Mouse::kRight ? Qt::RightButton : Qt::LeftButton; }

}  // namespace

void MousePress(platform::ui::WindowHandle window, platform::ui::Point at, Mouse button) {
    // Qt reports the buttons as they are after the event: a press includes its own button, a
    // release no longer does.
    Send(window, QEvent::MouseButtonPress, at, QtButton(button), QtButton(button));
}

void MouseRelease(platform::ui::WindowHandle window, platform::ui::Point at, Mouse button) {
    Send(window, QEvent::MouseButtonRelease, at, QtButton(button), Qt::NoButton);
}

void MouseDoubleClick(platform::ui::WindowHandle window, platform::ui::Point at) {
    MousePress(window, at);
    MouseRelease(window, at);
    // In Qt's sequence the double-click event stands in for the second press, so a full press and
    // release must come before it.
    Send(window, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    MouseRelease(window, at);
}

void MouseMove(platform::ui::WindowHandle window, platform::ui::Point at) {
    Send(window, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

void MouseDrag(platform::ui::WindowHandle window, platform::ui::Point at) {
    Send(window, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void MouseClick(platform::ui::WindowHandle window, platform::ui::Point at, Mouse button) {
    MousePress(window, at, button);
    MouseRelease(window, at, button);
}

void FocusWindow(platform::ui::WindowHandle window) {
    if (QWidget* host = platform::ui::detail::FindHost(window)) {
        QWidget* top = host->window();
        top->activateWindow();
        // Makes the window active within Qt directly, since activateWindow is only a request to
        // the window system.
        QApplication::setActiveWindow(top);
    }
    platform::ui::SetFocus(window);
}

bool KeyClick(int qtKey, const std::string& text, bool control) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return false;
    const Qt::KeyboardModifiers mods = control ? Qt::ControlModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, QString::fromStdString(text));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, QString::fromStdString(text));
    // The focus is looked up again because handling the press may have moved it or destroyed
    // `target`. With no focus widget left, the release is not sent.
    if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
    return true;
}

void TypeText(const std::string& text) {
    for (const char c : text) {
        // Letters of either case share a key code, 'c' and 'C' both giving Key_A + 2; only the
        // text carries the case. Other characters, such as punctuation, go out as Key_unknown with
        // their text.
        int key = Qt::Key_unknown;
        if (c >= 'a' && c <= 'z') key = Qt::Key_A + (c - 'a');
        else if (c >= 'A' && c <= 'Z') key = Qt::Key_A + (c - 'A');
        else if (c >= '0' && c <= '9') key = Qt::Key_0 + (c - '0');
        else if (c == ' ') key = Qt::Key_Space;
        KeyClick(key, std::string(1, c));
    }
}

// Each round waits behind what is queued at that moment, so the later rounds cover work that
// earlier work queued in turn.
void FlushGuiQueue() {
    // The GUI thread runs its queue in order: a call queued now runs after everything before it.
    for (int round = 0; round < 3; ++round) platform::ui::RunOnGuiThread([] {}, 10000);
}

}  // namespace kvtest
