#pragma once
// The icon the desktop shows for a top-level window (task bar, window switcher). GUI thread.
#include <cstdint>
#include <span>

#include "platform/ui/window_handle.h"

namespace platform::ui {

// Sets the icon from PNG pictures, a large and a small form (either may be empty); false when
// the window is gone or neither picture decodes.
bool SetWindowIcon(WindowHandle window, std::span<const uint8_t> largePng, std::span<const uint8_t> smallPng);

}  // namespace platform::ui
