#pragma once
// Shared pieces of the Qt side of the window layer (not for use outside platform/ui).
#include <QEvent>
#include <functional>
#include <memory>

#include "platform/ui/messages.h"
#include "platform/ui/payload.h"
#include "platform/ui/window_handle.h"

class QKeyEvent;
class QObject;
class QWidget;

class QDialog;

namespace platform::ui::detail {

class HostWidget;

// Events posted to the GUI thread's dispatcher.
inline constexpr QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::User + 0x101);
inline constexpr QEvent::Type kFunctionEvent = static_cast<QEvent::Type>(QEvent::User + 0x102);
inline constexpr QEvent::Type kQuitLoopEvent = static_cast<QEvent::Type>(QEvent::User + 0x103);
inline constexpr QEvent::Type kRepaintEvent = static_cast<QEvent::Type>(QEvent::User + 0x104);
inline constexpr QEvent::Type kStopEvent = static_cast<QEvent::Type>(QEvent::User + 0x105);

struct PostedMessageEvent : QEvent {
    PostedMessageEvent(WindowHandle w, uint32_t m, WParam wp, LParam lp, Payload p)
        : QEvent(kPostedMessageEvent), window(w), message(m), wParam(wp), lParam(lp), payload(std::move(p)) {}
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
    Payload payload;
};

struct WindowEvent : QEvent {  // quit-loop (code in value) and repaint (window) requests
    WindowEvent(QEvent::Type type, WindowHandle w, int v) : QEvent(type), window(w), value(v) {}
    WindowHandle window;
    int value;
};

// Runs a function; its destructor tells a waiter that it ran or never will.
struct FunctionEvent : QEvent {
    FunctionEvent(std::function<void()> f, std::function<void(bool)> done)
        : QEvent(kFunctionEvent), fn(std::move(f)), onDone(std::move(done)) {}
    ~FunctionEvent() override {
        if (onDone) onDone(ran);
    }
    std::function<void()> fn;
    std::function<void(bool)> onDone;
    bool ran = false;
};

// Hands the event to the GUI thread's dispatcher; deletes it and answers false when the GUI
// thread does not run. Any thread.
bool PostToDispatcher(QEvent* event);

// Window registry (lookups from any thread; hosts change on the GUI thread only).
HostWidget* FindHost(WindowHandle window);
HostWidget* HostOf(QWidget* widget);  // the widget itself or its nearest host ancestor
WindowHandle HandleOf(QWidget* widget);
void UnregisterHost(HostWidget* host);  // its handle names no window any more
void DestroyAllHosts();

// Message loops (GUI thread).
void QuitInnermostLoop(int code);
bool InnermostLoopEndsOnSysClose();
bool TranslateAccelerator(QKeyEvent* key, QWidget* receiver);
void OnMessageLoopsStopped();

// Qt dialogs waiting for the user (message boxes, choosers): CancelAllQuestions rejects each one
// open (GUI thread).
void AddOpenQuestion(QDialog* dialog);
void RemoveOpenQuestion(QDialog* dialog);

// Capture and input routing (GUI thread).
WindowHandle CaptureHolder();
void ForgetCapture(WindowHandle window);
bool IsInputBlocked(QWidget* receiver);

uint32_t VirtualKeyFromQt(int key);

// Delivers a posted message the way the dispatcher does (loop end on close requests included).
void DeliverPostedMessage(PostedMessageEvent& event);

}  // namespace platform::ui::detail
