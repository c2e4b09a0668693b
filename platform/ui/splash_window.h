#pragma once
// The borderless start-up picture window, owned by the GUI thread.
#include <cstdint>
#include <span>

namespace platform::ui {

// Shows a window whose client area is width x height, centred on the primary screen, with the
// PNG picture stretched over it (an undecodable or empty picture paints the plain background).
// Painted before it returns. False when the GUI thread or the window cannot be made.
bool ShowSplashWindow(int width, int height, std::span<const uint8_t> png);
// Hides and destroys the window; nothing when none is shown.
void DestroySplashWindow();
// The window's client size and top-left corner on the screen; false when none is shown.
bool SplashWindowGeometry(int& x, int& y, int& width, int& height);

}  // namespace platform::ui
