/*
 * Finds the splash PNG by a name that depends on the DPI scale and hands its bytes to the
 * platform's window.
 */
#include "view/splash_screen.h"

#include "platform/sys/resources.h"
#include "platform/ui/splash_window.h"
#include "view/theme.h"

namespace ui {

std::span<const uint8_t> SplashPicture() {
    return platform::sys::FindResource(MakeScaledResourceName("IDI_SPLASH"), "PNG");
}

bool ShowSplashScreen(int width, int height) { return platform::ui::ShowSplashWindow(width, height, SplashPicture()); }

}  // namespace ui
