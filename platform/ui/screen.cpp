/*
 * Finds the screen of a window and converts its full and available areas from QRect to Rect.
 */
#include "platform/ui/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"

namespace platform::ui {

namespace {

Rect ToRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace

std::optional<ScreenAreas> GetNearestScreenAreas(WindowHandle window) {
    CheckOnGuiThread();
    const QScreen* screen = nullptr;
    if (const QWidget* host = detail::FindHost(window)) screen = host->screen();
    // Still null for an unknown handle as well as for a host without a screen, so one fallback
    // covers both.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return ScreenAreas{ToRect(screen->geometry()), ToRect(screen->availableGeometry())};
}

}  // namespace platform::ui
