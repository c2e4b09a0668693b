#include "tests/tools/screenshot.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"

namespace kvtest {

QImage GrabWindow(platform::ui::WindowHandle window) {
    QImage image;
    platform::ui::RunOnGuiThread([&] {
        if (QWidget* widget = platform::ui::detail::FindHost(window)) image = widget->grab().toImage();
    });
    return image;
}

QImage GrabScreen(const platform::ui::Rect& area) {
    QImage image;
    platform::ui::RunOnGuiThread([&] {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            image = screen->grabWindow(0, area.x, area.y, area.width, area.height).toImage();
    });
    return image;
}

QImage GrabScreenWhen(const platform::ui::Rect& area, const std::function<bool(const QImage&)>& ready) {
    QImage image;
    for (int attempt = 0; attempt < 100; ++attempt) {
        image = GrabScreen(area);
        if (!image.isNull() && ready(image)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return image;
}

std::filesystem::path KeepPng(const QImage& image, const std::string& name) {
    const char* folder = std::getenv("KV_TEST_OUTPUT");
    std::filesystem::path dir = folder && *folder ? folder : std::filesystem::temp_directory_path();
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const auto path = dir / (name + ".png");
    image.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

uint32_t PixelRgb(const QImage& image, int x, int y) {
    if (image.isNull() || !image.valid(x, y)) return 0xFF000000u;
    return image.pixel(x, y) & 0xFFFFFFu;
}

}  // namespace kvtest
