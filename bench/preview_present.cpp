// The live preview's two costs for one 1920x1080 frame shown in a 958x538 preview: on the canvas
// thread, the window renderer's present (scaled to the window and copied into the window's
// preview sink); on the UI thread, the sink's paint into the window. Each beside a plain QImage
// doing the same scale in the same run. Goal: three previews at 30 fps under a quarter of one
// core, 2.78 ms per frame for both costs together.
#include <QImage>
#include <QPainter>
#include <memory>

#include "bench/ratio_reporter.h"
#include "platform/gfx/draw.h"
#include "platform/ui/widget_preview_sink.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kPreviewWidth = 958;
constexpr int kPreviewHeight = 538;
constexpr platform::ui::WindowHandle kWindow = 1;

// No GUI thread runs here: the sink's repaint request is dropped, which costs what it costs.
std::shared_ptr<platform::ui::detail::WidgetPreviewSink>& Sink() {
    static auto sink = std::make_shared<platform::ui::detail::WidgetPreviewSink>(kWindow, kPreviewWidth, kPreviewHeight, true);
    return sink;
}

std::shared_ptr<platform::ui::IPreviewSink> Provide(platform::ui::WindowHandle window) {
    return window == kWindow ? Sink() : nullptr;
}

platform::gfx::Surface Frame() {
    platform::gfx::Surface frame(kFrameWidth, kFrameHeight);
    platform::gfx::Clear(frame.View(), 0xFF30A020);
    platform::gfx::Clear(frame.View().Sub({0, 0, kFrameWidth / 2, kFrameHeight / 2}), 0xFF2040C0);
    return frame;
}

QImage FrameImage() {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF30A020);
    QPainter(&image).fillRect(0, 0, kFrameWidth / 2, kFrameHeight / 2, QColor(0x20, 0x40, 0xC0));
    return image;
}

void Ours_Present(benchmark::State& state) {
    platform::ui::SetPreviewSinkProvider(&Provide);
    auto* context = new vcapture::CVideoContext();
    context->setActive(false, false);  // the canvas thread leaves the renderer to this loop
    context->getCanvas()->setSize({kFrameWidth, kFrameHeight});
    auto* renderer = static_cast<vcapture::CMMFWindowRenderer*>(context->createRenderer(1));
    renderer->bindWindow(kWindow);
    const platform::gfx::Surface frame = Frame();
    for (auto _ : state) benchmark::DoNotOptimize(renderer->present(frame.View()));
    context->deleteContext();
    platform::ui::SetPreviewSinkProvider(nullptr);
}

void QImage_Present(benchmark::State& state) {
    const QImage frame = FrameImage();
    for (auto _ : state) {
        QImage scaled = frame.scaled(kPreviewWidth, kPreviewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}

void Ours_Paint(benchmark::State& state) {
    // A frame as the canvas thread leaves it: already at the window's size.
    const QImage presented = FrameImage().scaled(kPreviewWidth, kPreviewHeight);
    Sink()->Present(presented.constBits(), kPreviewWidth, kPreviewHeight, static_cast<int>(presented.bytesPerLine()));
    QImage window(kPreviewWidth, kPreviewHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&window);
        Sink()->Draw(painter, QRect(0, 0, kPreviewWidth, kPreviewHeight));
    }
}

void QImage_Paint(benchmark::State& state) {
    const QImage frame = FrameImage();
    QImage window(kPreviewWidth, kPreviewHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&window);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(0, 0, kPreviewWidth, kPreviewHeight), frame);
    }
}

}  // namespace

BENCHMARK(QImage_Present)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Present)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QImage_Paint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Paint)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return kvbench::RunWithRatios(argc, argv,
                                  "1920x1080 into a 958x538 preview (goal: present + paint under 2.78 ms)",
                                  {"Present", "Paint"}, "QImage");
}
