#pragma once
// Where the main window opens and how large it is, worked out from its designed size and the
// screen it opens on. A pure function, so every rounding rule can be checked without a screen.
#include <string>

namespace ui {

struct MainWindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The display warning's text when the monitor is smaller than 1280 x 800, else empty. The
    // window opens all the same.
    std::string warning;
};

// designed: the scaled theme size 75; work: the work area's size; monitor: the monitor's size.
// The window keeps its designed size when it fits into 90 % of the work area; otherwise the side
// that overflows is cut to 90 % (made even), the other follows the designed ratio (computed in
// single precision, truncated, made even); when the height decides but the width then
// overflows, the width decides instead. The position centres the window in a rectangle of
// the work area's size measured from the screen origin (not from the work area's own origin).
MainWindowPlacement PlaceMainWindow(int designedWidth, int designedHeight, int workWidth, int workHeight,
                                    int monitorWidth, int monitorHeight);

}  // namespace ui
