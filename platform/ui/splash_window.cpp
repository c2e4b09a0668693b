/*
 * Keeps at most one splash label, which is created, measured and deleted on the GUI thread. Each
 * public function hands a lambda to RunOnGuiThread and reads its result afterwards, so g_splash
 * needs no lock. Showing starts the GUI thread if necessary; the other two return early when it is
 * not running.
 */
#include "platform/ui/splash_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include <memory>
#include <vector>

#include "platform/ui/gui_thread.h"

namespace platform::ui {

namespace {

// Touched on the GUI thread only.
QLabel* g_splash = nullptr;

}  // namespace

bool ShowSplashWindow(int width, int height, std::span<const uint8_t> png) {
    if (!StartGuiThread()) return false;
    auto shown = std::make_shared<bool>(false);
    // A span does not own its bytes, so the lambda carries a copy of them.
    const std::vector<uint8_t> picture(png.begin(), png.end());
    RunOnGuiThread([=] {
        // A second call keeps the existing window, ignores the new size and picture, and still
        // reports success.
        if (g_splash) {
            *shown = true;
            return;
        }
        auto* window = new QLabel;
        window->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
        window->setCursor(Qt::BusyCursor);
        window->setFixedSize(width, height);
        QPixmap pixmap;
        if (!picture.empty() && pixmap.loadFromData(picture.data(), static_cast<uint>(picture.size()), "PNG")) {
            window->setScaledContents(true);
            window->setPixmap(pixmap);
        }
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            // The area's own origin is added because a primary screen need not start at 0,0. At x
            // 0 with a width of 1920, a 600 wide window lands at 660.
            window->move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
        }
        window->show();
        // show leaves painting to a later event; repaint draws at once.
        window->repaint();
        g_splash = window;
        *shown = true;
    });
    return *shown;
}

void DestroySplashWindow() {
    if (!IsGuiThreadRunning()) return;
    RunOnGuiThread([] {
        // Deleting null does nothing, and the reset lets a later ShowSplashWindow build a new
        // window.
        delete g_splash;
        g_splash = nullptr;
    });
}

bool SplashWindowGeometry(int& x, int& y, int& width, int& height) {
    if (!IsGuiThreadRunning()) return false;
    auto found = std::make_shared<bool>(false);
    auto rect = std::make_shared<QRect>();
    RunOnGuiThread([=] {
        if (!g_splash) return;
        *rect = QRect(g_splash->pos(), g_splash->size());
        *found = true;
    });
    // The caller's variables are written only on success and keep their values otherwise.
    if (!*found) return false;
    x = rect->x();
    y = rect->y();
    width = rect->width();
    height = rect->height();
    return true;
}

}  // namespace platform::ui
