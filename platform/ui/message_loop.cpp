/*
 * Runs nested Qt event loops on the GUI thread and decides which of them a quit, a close request
 * or an accelerator key belongs to. RunMessageLoop pushes a frame onto a shared stack, blocks in
 * exec and removes the frame afterwards. The other functions search that stack, mark a frame as
 * quit with its code and make its loop exit; RunMessageLoop then returns the code.
 */
#include "platform/ui/message_loop.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

// Lives on the stack of RunMessageLoop and borrows the caller's options, so both stay valid only
// until that call returns.
struct LoopFrame {
    const MessageLoopOptions* options = nullptr;
    QEventLoop loop;
    bool quit = false;
    int code = 0;
};

std::vector<LoopFrame*> g_loops;  // GUI thread only, innermost last

// The innermost loop that has not been told to end: a quit handled while an ended inner loop
// is still unwinding belongs to the loop around it.
LoopFrame* InnermostLiveLoop() {
    const auto it = std::find_if(g_loops.rbegin(), g_loops.rend(), [](LoopFrame* f) { return !f->quit; });
    return it == g_loops.rend() ? nullptr : *it;
}

// Alt must agree with the flags in either direction, for both kinds of accelerator.
bool Matches(const Accelerator& a, QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (((a.flags & FALT) != 0) != ((mods & Qt::AltModifier) != 0)) return false;
    if (a.flags & FVIRTKEY) {
        return ((a.flags & FSHIFT) != 0) == ((mods & Qt::ShiftModifier) != 0) &&
               ((a.flags & FCONTROL) != 0) == ((mods & Qt::ControlModifier) != 0) &&
               detail::VirtualKeyFromQt(key->key()) == a.key;
    }
    // A character accelerator ignores FSHIFT and FCONTROL: the typed text already reflects those
    // keys, so 'a' and 'A' differ here.
    const QString text = key->text();
    return text.size() == 1 && text.at(0).unicode() == a.key;
}

}  // namespace

int RunMessageLoop(const MessageLoopOptions& options) {
    if (!IsGuiThread()) return 0;
    LoopFrame frame;
    frame.options = &options;
    g_loops.push_back(&frame);
    frame.loop.exec();
    g_loops.erase(std::find(g_loops.begin(), g_loops.end(), &frame));
    // A loop ended by OnMessageLoopsStopped never had quit set, hence the 0.
    return frame.quit ? frame.code : 0;
}

void PostQuitMessage(int code) { detail::PostToDispatcher(new detail::WindowEvent(detail::kQuitLoopEvent, kNoWindow, code)); }

void EndModalLoops() {
    CheckOnGuiThread();
    for (LoopFrame* frame : g_loops) {
        // A frame already told to quit keeps its first code.
        if (frame->quit || !frame->options->endOnSysClose) continue;
        frame->quit = true;
        frame->code = static_cast<int>(SC_CLOSE);
        frame->loop.exit(frame->code);
    }
}

int MessageLoopDepth() {
    CheckOnGuiThread();
    return static_cast<int>(g_loops.size());
}

namespace detail {

// Setting quit at once makes a second quit go to the next loop out, even before this one unwinds.
// With no live loop the code is dropped.
void QuitInnermostLoop(int code) {
    if (LoopFrame* frame = InnermostLiveLoop()) {
        frame->quit = true;
        frame->code = code;
        frame->loop.exit(code);
    }
}

bool InnermostLoopEndsOnSysClose() {
    const LoopFrame* frame = InnermostLiveLoop();
    return frame && frame->options->endOnSysClose;
}

bool TranslateAccelerator(QKeyEvent* key, QWidget* receiver) {
    const LoopFrame* frame = InnermostLiveLoop();
    if (!frame || frame->options->accelerators.empty() || !frame->options->acceleratorTarget) return false;
    // Only our own windows: a message box shown meanwhile keeps its keys.
    if (!receiver || !dynamic_cast<HostWidget*>(receiver->window())) return false;
    for (const Accelerator& a : frame->options->accelerators) {
        if (Matches(a, key)) {
            // The high word 1 marks an accelerator: command 40 is sent as 0x10028.
            SendMessage(frame->options->acceleratorTarget(), WM_COMMAND, MakeWParam(a.command, 1), 0);
            return true;
        }
    }
    return false;
}

void OnMessageLoopsStopped() {
    for (LoopFrame* frame : g_loops) frame->loop.exit(0);
}

}  // namespace detail
}  // namespace platform::ui
