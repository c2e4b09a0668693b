#pragma once
// Opening and closing X displays, one at a time in the whole process, with every extension the
// program uses set up on the display while it opens. Xlib's extension libraries keep shared
// records per extension: closing the last display that uses the generic event extension frees
// its record without a lock, while another thread that meets an extension for the first time on
// its own display may be adding itself to that record. Every display of the program and its tests
// is opened and closed here, so no first use ever runs beside a close.
using Display = struct _XDisplay;

namespace platform::x11 {

// The display $DISPLAY names; null when none can be opened.
Display* OpenDisplay();
// Closes a display OpenDisplay gave; null is ignored.
void CloseDisplay(Display* display);

}  // namespace platform::x11
