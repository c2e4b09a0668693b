#include "platform/x11/keyboard.h"

#include <X11/Xlib.h>

#include "platform/x11/connection.h"

namespace platform::x11 {

namespace {

// Whether any key of the modifier mask is held, as the pointer query reports it.
bool IsModifierHeld(unsigned int modifier) {
    const Connection connection;
    if (!connection.Valid()) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    const Bool onScreen = XQueryPointer(connection.Get(), DefaultRootWindow(connection.Get()), &root, &child, &rootX,
                                        &rootY, &x, &y, &mask);
    return onScreen && (mask & modifier) != 0;
}

}  // namespace

bool IsShiftHeld() { return IsModifierHeld(ShiftMask); }

bool IsControlHeld() { return IsModifierHeld(ControlMask); }

}  // namespace platform::x11
