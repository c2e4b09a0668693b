/*
 * Takes pictures of windows and the screen through Qt and measures the colours in them. Grabbing
 * runs on the GUI thread and hands back a QImage by value; the measuring functions then read only
 * that image, on the caller's thread. They rest on one per-channel comparison, IsInk, which reads
 * its pixels through PixelRgb. CountNear counts the pixels that fail that comparison, while
 * InkRows and InkColumnRuns locate the ones that pass it.
 */
#include "tests/tools/screenshot.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"

namespace kvtest {

QImage GrabWindow(platform::ui::WindowHandle window) {
    QImage image;
    // The lambda fills a local by reference, so this relies on RunOnGuiThread returning only after
    // the lambda has run.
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
    // 100 attempts with 30 ms sleeps bound the waiting at about 3 s plus the grabs. A null picture
    // counts as not ready and is never passed to `ready`.
    for (int attempt = 0; attempt < 100; ++attempt) {
        image = GrabScreen(area);
        if (!image.isNull() && ready(image)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return image;
}

std::filesystem::path KeepPng(const QImage& image, const std::string& name) {
    const char* folder = std::getenv("KV_TEST_OUTPUT");
    // An empty variable counts as unset.
    std::filesystem::path dir = folder && *folder ? folder : std::filesystem::temp_directory_path();
    std::error_code error;
    // The error_code overload reports through `error` instead of throwing.
    std::filesystem::create_directories(dir, error);
    const auto path = dir / (name + ".png");
    image.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

uint32_t PixelRgb(const QImage& image, int x, int y) {
    // Pixels inside are masked to 24 bits, so this value cannot be mistaken for a real black
    // pixel, which gives 0.
    if (image.isNull() || !image.valid(x, y)) return 0xFF000000u;
    return image.pixel(x, y) & 0xFFFFFFu;
}

namespace {

bool IsInk(const QImage& image, int x, int y, uint32_t background, int threshold) {
    const uint32_t pixel = PixelRgb(image, x, y);
    // Blue, green and red in turn. With background 0xFFFFFF and threshold 0x40, a channel at 0xBE
    // differs by 65 and is ink; at 0xBF it differs by 64 and is not.
    for (const int shift : {0, 8, 16}) {
        const int difference = static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF);
        if (std::abs(difference) > threshold) return true;
    }
    return false;
}

}  // namespace

int CountNear(const QImage& image, uint32_t rgb, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += IsInk(image, x, y, rgb, tolerance) ? 0 : 1;
    return count;
}

namespace {

QRect CutToPicture(const QImage& image, const platform::ui::Rect& area) {
    // An area wholly outside gives an empty QRect whose bottom is less than its top, so the
    // callers' inclusive loops do not run.
    return QRect(area.x, area.y, area.width, area.height).intersected(image.rect());
}

}  // namespace

InkSpan InkRows(const QImage& image, const platform::ui::Rect& area, uint32_t background, int threshold) {
    const QRect cut = CutToPicture(image, area);
    InkSpan rows;
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
        for (int x = cut.left(); x <= cut.right(); ++x) {
            if (!IsInk(image, x, y, background, threshold)) continue;
            if (rows.first < 0) rows.first = y;
            rows.last = y;
            // One ink pixel settles the row.
            break;
        }
    }
    return rows;
}

std::vector<InkSpan> InkColumnRuns(const QImage& image, const platform::ui::Rect& area, uint32_t background,
                                   int joinGap, int threshold) {
    const QRect cut = CutToPicture(image, area);
    std::vector<InkSpan> runs;
    for (int x = cut.left(); x <= cut.right(); ++x) {
        bool ink = false;
        for (int y = cut.top(); y <= cut.bottom() && !ink; ++y) ink = IsInk(image, x, y, background, threshold);
        if (!ink) continue;
        // The blank columns between the run and x: with last 10 and x 14 there are 3, joined at
        // joinGap 3, a new run at joinGap 2.
        if (!runs.empty() && x - runs.back().last - 1 <= joinGap)
            runs.back().last = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

}  // namespace kvtest
