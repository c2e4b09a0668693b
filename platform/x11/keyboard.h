#pragma once
// The state of the keyboard's modifier keys, read from the X server.

namespace platform::x11 {

// True while a Shift key is held down; false when no X display can be opened.
bool IsShiftHeld();
// True while a Ctrl key is held down; false when no X display can be opened.
bool IsControlHeld();

}  // namespace platform::x11
