/*
 * Forwards the application's start and stop requests to the GUI thread; a stop without a running
 * thread does nothing.
 */
#include "app/gui_thread_view.h"

#include "platform/ui/gui_thread.h"

namespace kestrava {

namespace {

constexpr uint32_t kUiStopMs = 3000;

}  // namespace

bool CGuiThreadView::StartUiThread() { return platform::ui::StartGuiThread(); }

void CGuiThreadView::StopUiThread() {
    if (platform::ui::IsGuiThreadRunning()) platform::ui::StopGuiThread(kUiStopMs);
}

}  // namespace kestrava
