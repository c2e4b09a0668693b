#include "platform/ui/gui_thread.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/widget_preview_sink.h"

namespace platform::ui {

namespace detail {
namespace {

// Receives everything posted to the GUI thread, and watches input on its way to the widgets
// for the capture, the enable flags and the accelerators of the running loop.
class Dispatcher final : public QObject {
public:
    bool event(QEvent* event) override {
        switch (static_cast<int>(event->type())) {
        case kPostedMessageEvent:
            DeliverPostedMessage(*static_cast<PostedMessageEvent*>(event));
            return true;
        case kFunctionEvent: {
            auto* call = static_cast<FunctionEvent*>(event);
            call->fn();
            call->ran = true;
            return true;
        }
        case kQuitLoopEvent:
            QuitInnermostLoop(static_cast<WindowEvent*>(event)->value);
            return true;
        case kRepaintEvent:
            if (HostWidget* host = FindHost(static_cast<WindowEvent*>(event)->window)) host->update();
            return true;
        case kStopEvent:
            OnMessageLoopsStopped();
            QCoreApplication::exit(0);
            return true;
        default:
            return QObject::event(event);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return FilterMouse(watched, static_cast<QMouseEvent*>(event));
        case QEvent::Wheel:
        case QEvent::KeyRelease:
            return watched->isWidgetType() && IsInputBlocked(static_cast<QWidget*>(watched));
        case QEvent::KeyPress: {
            if (!watched->isWidgetType()) return false;
            auto* widget = static_cast<QWidget*>(watched);
            return IsInputBlocked(widget) || TranslateAccelerator(static_cast<QKeyEvent*>(event), widget);
        }
        default:
            return false;
        }
    }

private:
    static bool FilterMouse(QObject* watched, QMouseEvent* mouse) {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        HostWidget* holder = FindHost(CaptureHolder());
        if (holder && holder != widget) {
            // The capture holder gets the input wherever the pointer is.
            holder->DeliverMouse(mouse->type(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                                 holder->mapFromGlobal(mouse->globalPosition()).toPoint());
            return true;
        }
        return !holder && IsInputBlocked(widget);
    }
};

struct GuiState {
    std::mutex lock;  // guards dispatcher
    Dispatcher* dispatcher = nullptr;
    std::atomic<std::thread::id> guiThread{};
    std::mutex startStop;
    sys::Thread thread;
};

// Never destroyed: a GUI thread that had to be detached may still use it at exit.
GuiState& State() {
    static GuiState* state = new GuiState;
    return *state;
}

void RunGui(const std::shared_ptr<sys::Event>& ready) {
    static int argc = 1;
    static char name[] = "kestrava";
    static char* argv[] = {name, nullptr};
    // The view scales everything by its own DPI percentage.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // Qt's glib dispatcher lets a loop nested in a posted event's handler sleep while events
    // posted earlier still wait; the plain dispatcher delivers them, as modal loops need.
    setenv("QT_NO_GLIB", "1", 1);
    GuiState& state = State();
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        // The faces the user interface names, served by the Debian stand-ins.
        QFont::insertSubstitution("Segoe UI", "Open Sans");
        QFont::insertSubstitution("Arial", "Liberation Sans");
        // Qt's plug-in objects (the X11 platform, the input context) are destroyed only with the
        // process's static data, long after this thread ended, and each still refers to this
        // thread's Qt data: an object that is never destroyed keeps that data alive until then, so
        // the process does not crash on its way out.
        new QObject;
        auto* dispatcher = new Dispatcher;
        app.installEventFilter(dispatcher);
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.dispatcher = dispatcher;
        }
        state.guiThread = std::this_thread::get_id();
        SetPreviewSinkProvider(&ProvidePreviewSink);
        ready->Set();

        QApplication::exec();

        SetPreviewSinkProvider(nullptr);
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.dispatcher = nullptr;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DestroyAllHosts();
        app.removeEventFilter(dispatcher);
        delete dispatcher;  // what was still posted to it goes now: payloads freed, waiters told
        state.guiThread = std::thread::id();
    }
}

}  // namespace

bool PostToDispatcher(QEvent* event) {
    GuiState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.dispatcher) {
            QCoreApplication::postEvent(state.dispatcher, event);
            return true;
        }
    }
    delete event;
    return false;
}

}  // namespace detail

using detail::State;

bool StartGuiThread() {
    auto& state = State();
    std::lock_guard<std::mutex> guard(state.startStop);
    if (IsGuiThreadRunning()) return true;
    auto ready = std::make_shared<sys::Event>(true);
    if (!state.thread.Start("GUI", [ready](const sys::StopToken&) { detail::RunGui(ready); })) return false;
    // The body sets ready once Qt stands; a body that failed early ends the thread instead.
    while (!ready->Wait(100)) {
        if (state.thread.Finished()) return false;
    }
    return true;
}

bool StopGuiThread(uint32_t timeoutMs) {
    auto& state = State();
    if (IsGuiThread()) return false;
    std::lock_guard<std::mutex> guard(state.startStop);
    if (!state.thread.Joinable()) return true;
    detail::PostToDispatcher(new detail::WindowEvent(detail::kStopEvent, kNoWindow, 0));
    return state.thread.Join(timeoutMs);
}

bool IsGuiThreadRunning() {
    auto& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.dispatcher != nullptr;
}

bool IsGuiThread() { return State().guiThread.load() == std::this_thread::get_id(); }

void AbortOffGuiThread(const char* function) {
    std::fprintf(stderr, "%s runs off the GUI thread\n", function);
    std::abort();
}

bool RunOnGuiThread(std::function<void()> fn, uint32_t timeoutMs) {
    if (IsGuiThread()) {
        fn();
        return true;
    }
    struct Wait {
        sys::Event done{true};
        std::atomic<bool> ran{false};
    };
    auto wait = std::make_shared<Wait>();
    auto* call = new detail::FunctionEvent(std::move(fn), [wait](bool ran) {
        wait->ran = ran;
        wait->done.Set();
    });
    if (!detail::PostToDispatcher(call)) return false;
    return wait->done.Wait(timeoutMs) && wait->ran;
}

bool PostToGuiThread(std::function<void()> fn) {
    return detail::PostToDispatcher(new detail::FunctionEvent(std::move(fn), nullptr));
}

}  // namespace platform::ui
