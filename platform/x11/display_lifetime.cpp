#include "platform/x11/display_lifetime.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

namespace platform::x11 {

namespace {

// Never destroyed: a capture thread left running past its stop bound may close its display while
// the program ends, after the static objects are gone.
std::mutex& LifetimeLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// A query makes the display's record of the extension (and of the generic event extension the
// ones with generic events share); later calls on the display only look it up.
void SetUpExtensions(Display* display) {
    int event = 0, error = 0;
    XRRQueryExtension(display, &event, &error);
    XDamageQueryExtension(display, &event, &error);
    XFixesQueryExtension(display, &event, &error);
    XCompositeQueryExtension(display, &event, &error);
    XShmQueryExtension(display);
    XScreenSaverQueryExtension(display, &event, &error);
}

}  // namespace

Display* OpenDisplay() {
    std::lock_guard<std::mutex> guard(LifetimeLock());
    Display* display = XOpenDisplay(nullptr);
    if (display) SetUpExtensions(display);
    return display;
}

void CloseDisplay(Display* display) {
    if (!display) return;
    std::lock_guard<std::mutex> guard(LifetimeLock());
    XCloseDisplay(display);
}

}  // namespace platform::x11
