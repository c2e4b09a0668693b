// Compositor figures per 1920x1080 frame through the real objects: a source's frame handed to
// its layer, the layer drawn on the canvas and the canvas read back to packed BGR for the memory
// renderer; beside it the same three steps done by plain OpenCV calls in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/ratio_reporter.h"
#include "platform/gfx/draw.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/layer.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/render_device.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// A source that captures nothing: it only hands back the layer it was created with, so the
// benchmark can feed that layer itself through sendImage.
class BenchSource : public vcapture::ICaptureSource {
public:
    explicit BenchSource(vcapture::CMMFLayer& layer) : ICaptureSource(nullptr, vcapture::kKindExternal), layer_(&layer) {}
    vcapture::CMMFLayer* getLayer() override { return layer_; }

private:
    vcapture::CMMFLayer* layer_;
};

vcapture::ICaptureSource* CreateBenchSource(vcapture::CVideoContext&, vcapture::CMMFLayer& layer) {
    return new BenchSource(layer);
}

// Reading one pixel through DoNotOptimize keeps the delivered picture in use, as the reference
// does with its own BGR buffer.
void OnFrame(const vcapture::FrameReadyInfo* frame, void*) { benchmark::DoNotOptimize(frame->pixels[0]); }

// Random colours with alpha forced to 255, so the picture is opaque and a plain copy in the
// reference gives the same result as drawing it. The upper bound of randu is exclusive, so 256
// allows the value 255.
cv::Mat Noise() {
    cv::Mat m(kH, kW, CV_8UC4);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    std::vector<cv::Mat> planes;
    cv::split(m, planes);
    planes[3].setTo(255);
    cv::merge(planes, m);
    return m;
}

void Ours_LayerAndReadBack(benchmark::State& st) {
    // The creator has to be registered before createSource asks for this kind.
    vcapture::RegisterSourceCreator(vcapture::kKindExternal, &CreateBenchSource);
    auto* context = new vcapture::CVideoContext();
    vcapture::CMMFCanvas* canvas = context->getCanvas();
    canvas->setSize({kW, kH});
    vcapture::SetUpRenderDevice(canvas);
    vcapture::CMMFLayer* layer = context->createSource(vcapture::kKindExternal)->getLayer();
    layer->setSize({kW, kH});
    auto* renderer = static_cast<vcapture::CMMFMemoryRenderer*>(context->createRenderer(vcapture::kRendererMemory));
    renderer->setFrameCallback(&OnFrame, nullptr);
    const cv::Mat frame = Noise();
    // One picture is sent and the layer initialised before the loop, so this first-time work stays
    // out of the timing.
    layer->sendImage(frame, nullptr, vcapture::kPixelBgra32);
    vcapture::CMMFLayer::init(layer);
    for (auto _ : st) {
        layer->sendImage(frame, nullptr, vcapture::kPixelBgra32);
        // Taken after sendImage and held to the end of the iteration, so clearing, drawing and
        // reading back happen under one hold of the canvas lock.
        CAutoLock lock(vcapture::CanvasLock());
        platform::gfx::Clear(canvas->target()->View(), 0xFF000000);
        vcapture::CMMFLayer::draw(layer, canvas->target()->View());
        renderer->deliver(*canvas, canvas->target()->View());
    }
    context->deleteContext();
}

// The same steps without layer, canvas or lock: copy into a slot, clear to opaque black, copy onto
// the target, convert to BGR. The buffers are allocated before the loop, so only the pixel work is
// timed.
void OpenCV_LayerAndReadBack(benchmark::State& st) {
    const cv::Mat frame = Noise();
    cv::Mat slot(kH, kW, CV_8UC4), target(kH, kW, CV_8UC4), bgr(kH, kW, CV_8UC3);
    for (auto _ : st) {
        frame.copyTo(slot);
        target.setTo(cv::Scalar(0, 0, 0, 255));
        slot.copyTo(target);
        cv::cvtColor(target, bgr, cv::COLOR_BGRA2BGR);
        benchmark::DoNotOptimize(bgr.data[0]);
    }
}

BENCHMARK(OpenCV_LayerAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_LayerAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    char heading[64];
    std::snprintf(heading, sizeof heading, "ms per %dx%d frame", kW, kH);
    return kvbench::RunWithRatios(argc, argv, heading, {"LayerAndReadBack"});
}
