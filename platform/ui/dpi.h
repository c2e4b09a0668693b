#pragma once
// The screen's DPI as a percentage of 96, the one factor that scales the user interface (Qt's
// own high-DPI scaling is off).
#include <cstdint>

namespace platform::ui {

// a * b / c rounded to the nearest integer (halves away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);

// MulDiv(low 16 bits of the primary screen's logical DPI, 100, 96); asks the GUI thread
// (starting it when needed). 100 when there is no screen.
int ComputeDpiScale();

}  // namespace platform::ui
