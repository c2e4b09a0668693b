#pragma once
// The screen a window lies on: its whole area and its work area (the area less the panels and
// docks of the desktop), in screen coordinates. GUI thread.
#include <optional>

#include "platform/ui/window.h"

namespace platform::ui {

struct ScreenAreas {
    Rect monitor;
    Rect work;
};

// The screen nearest to the window (the primary screen for no window or a window not yet on
// any screen); nothing when there is no screen at all.
std::optional<ScreenAreas> GetNearestScreenAreas(WindowHandle window);

}  // namespace platform::ui
