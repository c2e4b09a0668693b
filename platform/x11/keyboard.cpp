#include "platform/x11/keyboard.h"

#include <X11/Xlib.h>

namespace platform::x11 {

bool IsShiftHeld() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    const Bool onScreen =
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    XCloseDisplay(display);
    return onScreen && (mask & ShiftMask) != 0;
}

}  // namespace platform::x11
