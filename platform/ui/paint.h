#pragma once
// Painting of a window: valid only while the window handles WM_PAINT.
#include "platform/ui/window_handle.h"

class QPainter;

namespace platform::ui {

// The painter on the window's client area during its WM_PAINT; null at any other time.
QPainter* GetPaintPainter(WindowHandle window);

}  // namespace platform::ui
