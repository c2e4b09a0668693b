/*
 * Works out the user interface scale by rounded integer arithmetic from the DPI read on the GUI
 * thread.
 */
#include "platform/ui/dpi.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>
#include <cmath>
#include <memory>

#include "platform/ui/gui_thread.h"

namespace platform::ui {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    // Adding half the divisor before dividing rounds: 5 * 1 / 2 becomes (5 + 1) / 2 = 3.
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int ComputeDpiScale() {
    // Shared with the lambda, so the value outlives whichever of the two finishes first.
    auto dpi = std::make_shared<std::atomic<int>>(96);
    if (!StartGuiThread()) return 100;
    RunOnGuiThread([dpi] {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            *dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
    });
    return MulDiv(dpi->load() & 0xFFFF, 100, 96);
}

}  // namespace platform::ui
