#pragma once
// The start-up picture: the "IDI_SPLASH" picture of the current DPI scale step, stretched over
// a borderless window while the core starts. The core shows it from its main thread before the
// UI runs and removes it when the start-up is done.
#include <cstdint>
#include <span>

namespace ui {

// The PNG resource the splash paints: "IDI_SPLASH_" + the scale step of g_dpiScale; empty when
// the program holds none (the window then shows its plain background).
std::span<const uint8_t> SplashPicture();
// Shows the splash window, width x height pixels, centred on the primary screen, painted before
// it returns; false when it cannot be shown.
bool ShowSplashScreen(int width, int height);

}  // namespace ui
