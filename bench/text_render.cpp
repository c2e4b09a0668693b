// Milliseconds per render of the text source's picture path: a 1280 x 100 scrolling text (which
// re-renders every 5 ms while it scrolls, so it must stay well below that) and a 1920 x 1080
// rotated outline text.
#include <benchmark/benchmark.h>

#include "base/text_format.h"
#include "video/sources/text_picture.h"

namespace {

void Render(benchmark::State& state, const TextFormat& format, int32_t width, int32_t height) {
    const std::string text = "Breaking: the studio is live, and the scrolling text moves on every pass";
    int32_t scroll = vcapture::kScrollUnset;
    for (auto _ : state) benchmark::DoNotOptimize(vcapture::RenderTextPicture(text, format, width, height, scroll));
}

void ScrollingText1280x100(benchmark::State& state) {
    TextFormat format;
    format.size = 24;
    format.flags = vcapture::kTextScroll;
    format.scrollValue = 2;
    Render(state, format, 1280, 100);
}

void RotatedOutlineText1920x1080(benchmark::State& state) {
    TextFormat format;
    format.size = 40;
    format.flags = vcapture::kTextOutline | vcapture::kTextBold;
    format.strokeColor = 0x0000FF;
    format.strokeWidth = 3;
    format.rotate = 30;
    Render(state, format, 1920, 1080);
}

}  // namespace

BENCHMARK(ScrollingText1280x100)->Unit(benchmark::kMillisecond);
BENCHMARK(RotatedOutlineText1920x1080)->Unit(benchmark::kMillisecond);
