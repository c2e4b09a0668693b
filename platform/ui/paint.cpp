/*
 * Finds the host widget of a handle and returns its current painter, or null for an unknown
 * window.
 */
#include "platform/ui/paint.h"

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"

namespace platform::ui {

QPainter* GetPaintPainter(WindowHandle window) {
    CheckOnGuiThread();
    detail::HostWidget* host = detail::FindHost(window);
    return host ? host->Painter() : nullptr;
}

}  // namespace platform::ui
