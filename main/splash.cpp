#include "main/splash.h"

#include "base/logfile.h"
#include "platform/ui/dpi.h"
#include "platform/ui/splash_window.h"
#include "view/splash_screen.h"
#include "view/theme.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 500;

// Shown and removed by the thread that runs the start-up and the destructor.
bool g_splashShown = false;

}  // namespace

void ShowSplash() {
    if (g_splashShown) return;
    g_logfile.PrintW("Displaying splash screen");
    g_splashShown = true;
    // The screen may have changed since the scale was first taken.
    ui::UpdateDpiScale();
    const int width = platform::ui::MulDiv(kWidth, ui::g_dpiScale, 100);
    const int height = platform::ui::MulDiv(kHeight, ui::g_dpiScale, 100);
    if (!ui::ShowSplashScreen(width, height))
        g_logfile.PrintW("Error returned while displaying splash screen");
}

void DestroySplash() {
    if (!g_splashShown) return;
    g_logfile.PrintW("Destroying splash screen");
    platform::ui::DestroySplashWindow();
    g_splashShown = false;
}
