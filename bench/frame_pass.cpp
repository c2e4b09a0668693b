// One pass of the canvas thread through the real compositor (canvas, layers, post-effects,
// memory renderer read-back), beside FFmpeg's filter graph composing the same pictures in the
// same process on one thread:
//   SingleLayer  one 1920x1080 layer, read back as packed BGR;
//   FourLayers   two scaled layers, two layers with alpha, contrast and saturation, read back
//                as packed BGR.
// Our raster runs on at most two workers. The sources' hand-over of their frames is not timed on
// either side: FFmpeg's buffer sources take references, our layers already hold their frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include "bench/ratio_reporter.h"
#include "platform/gfx/parallel.h"
#include "platform/sys/event.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/frame_pass.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/render_device.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kWorkers = 2;
// Contrast 65 of 0..100 (slope 1.3 at mid-grey) and saturation 140 %, and FFmpeg's eq settings
// nearest to them (its contrast is a straight line).
constexpr int32_t kContrastAmount = 65;
constexpr int32_t kSaturationAmount = 140;
constexpr const char* kEq = "eq=contrast=1.3:saturation=1.4";

// One layer: its premultiplied BGRA picture at the native size and its place on the canvas.
struct LayerPlan {
    cv::Mat picture;
    int x, y, width, height;
};

// Opaque colour ramps.
cv::Mat Opaque(int width, int height) {
    cv::Mat m(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<cv::Vec4b>(y, x) = {uchar(x * 255 / width), uchar(y * 255 / height), uchar((x + y) & 255), 255};
    return m;
}

// A panel whose alpha falls from opaque in the middle to transparent at the edges.
cv::Mat Translucent(int width, int height) {
    cv::Mat m(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = std::abs(2.0 * x / width - 1.0), dy = std::abs(2.0 * y / height - 1.0);
            const int a = std::clamp(int(255 * (1.5 - 1.5 * std::max(dx, dy))), 0, 255);
            const auto pre = [a](int c) { return uchar((c * a + 127) / 255); };
            m.at<cv::Vec4b>(y, x) = {pre(200), pre(x & 255), pre(80), uchar(a)};
        }
    return m;
}

std::vector<LayerPlan> SingleLayer() { return {{Opaque(kW, kH), 0, 0, kW, kH}}; }

std::vector<LayerPlan> FourLayers() {
    return {{Opaque(1280, 720), 0, 0, kW, kH},
            {Opaque(640, 360), 64, 64, 960, 540},
            {Translucent(800, 200), 100, 820, 800, 200},
            {Translucent(400, 400), 1450, 60, 400, 400}};
}

// --- our compositor ---------------------------------------------------------------------------

class BenchSource : public vcapture::ICaptureSource {
public:
    explicit BenchSource(vcapture::CMMFLayer& layer)
        : ICaptureSource(nullptr, vcapture::kKindExternal), layer_(&layer) {}
    vcapture::CMMFLayer* getLayer() override { return layer_; }

private:
    vcapture::CMMFLayer* layer_;
};

vcapture::ICaptureSource* CreateBenchSource(vcapture::CVideoContext&, vcapture::CMMFLayer& layer) {
    return new BenchSource(layer);
}

void OnFrame(const vcapture::FrameReadyInfo* frame, void* user) {
    benchmark::DoNotOptimize(frame->pixels[frame->size - 1]);
    ++*static_cast<int*>(user);
}

// A scene the canvas thread leaves alone (it is inactive); the bench makes its passes with the
// frame pass's own compose and serve steps under the canvas lock.
class CompositorScene {
public:
    CompositorScene(const std::vector<LayerPlan>& layers, bool colourEffects) {
        vcapture::RegisterSourceCreator(vcapture::kKindExternal, &CreateBenchSource);
        context_->setActive(false, false);
        canvas_->setSize({kW, kH});
        vcapture::SetUpRenderDevice(canvas_);
        for (const LayerPlan& plan : layers) {
            vcapture::CMMFLayer* layer = context_->createSource(vcapture::kKindExternal)->getLayer();
            layer->setPosition({plan.x, plan.y});
            layer->setSize({plan.width, plan.height});
            layer->sendImage(plan.picture, nullptr, vcapture::kPixelBgra32);
            vcapture::CMMFLayer::init(layer);
            layers_.emplace_back(layer, &plan.picture);
        }
        auto* renderer =
            static_cast<vcapture::CMMFMemoryRenderer*>(context_->createRenderer(vcapture::kRendererMemory));
        renderer->setFrameCallback(&OnFrame, &frames_);
        if (!colourEffects) return;
        CAutoLock lock(vcapture::CanvasLock());
        for (vcapture::IVideoEffect* effect : capture::CollectionRange(*canvas_->getEffects())) {
            const std::string_view name = effect->getName();
            if (name == "Contrast") effect->getProperties()[0].value = kContrastAmount;
            if (name == "Saturation") effect->getProperties()[0].value = kSaturationAmount;
        }
    }
    ~CompositorScene() { context_->deleteContext(); }

    // Every layer gets a new frame, as from a live source: a lone layer whose picture did not
    // change is not drawn again, which would leave the pass nothing to compose.
    void Feed() {
        for (const auto& [layer, picture] : layers_) layer->sendImage(*picture, nullptr, vcapture::kPixelBgra32);
    }
    void Pass() {
        CAutoLock lock(vcapture::CanvasLock());
        pass_.composeCanvas(*canvas_);
        pass_.serveRenderers(*context_);
    }
    int frames() const { return frames_; }

private:
    vcapture::CVideoContext* context_ = new vcapture::CVideoContext();
    vcapture::CMMFCanvas* canvas_ = context_->getCanvas();
    platform::sys::Event stop_{true};
    vcapture::FramePass pass_{stop_};
    int frames_ = 0;
    std::vector<std::pair<vcapture::CMMFLayer*, const cv::Mat*>> layers_;
};

void RunOurs(benchmark::State& st, const std::vector<LayerPlan>& layers, bool colourEffects) {
    CompositorScene scene(layers, colourEffects);
    scene.Feed();
    scene.Pass();
    if (scene.frames() != 1) st.SkipWithError("the memory renderer got no frame");
    for (auto _ : st) {
        st.PauseTiming();
        scene.Feed();
        st.ResumeTiming();
        scene.Pass();
    }
    if (scene.frames() != int(st.iterations()) + 1) st.SkipWithError("a pass served no frame");
}

void Ours_SingleLayer(benchmark::State& st) { RunOurs(st, SingleLayer(), false); }
void Ours_FourLayers(benchmark::State& st) { RunOurs(st, FourLayers(), true); }

// --- FFmpeg's filter graph --------------------------------------------------------------------

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// One buffer source per layer ("in0".. in order) and a BGR buffer sink ("out"), joined by the
// given filters, all on one thread.
class FilterGraph {
public:
    FilterGraph(const std::vector<LayerPlan>& layers, const std::string& filters) {
        graph_ = avfilter_graph_alloc();
        if (!graph_) return;
        graph_->nb_threads = 1;
        graph_->scale_sws_opts = av_strdup("flags=bilinear:threads=1");
        AVFilterInOut* outputs = nullptr;
        for (size_t i = 0; i < layers.size(); ++i) {
            const cv::Mat& picture = layers[i].picture;
            char args[160];
            std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%s:time_base=1/30:pixel_aspect=1/1",
                          picture.cols, picture.rows, av_get_pix_fmt_name(AV_PIX_FMT_BGRA));
            const std::string name = "in" + std::to_string(i);
            AVFilterContext* source = nullptr;
            if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), name.c_str(), args, nullptr,
                                             graph_) < 0)
                return;
            sources_.push_back(source);
            frames_.emplace_back(Frame(picture));
            AVFilterInOut* out = avfilter_inout_alloc();
            out->name = av_strdup(name.c_str());
            out->filter_ctx = source;
            out->pad_idx = 0;
            out->next = outputs;
            outputs = out;
        }
        const AVFilter* sink = avfilter_get_by_name("buffersink");
        if (avfilter_graph_create_filter(&sink_, sink, "out", nullptr, nullptr, graph_) < 0) return;
        AVFilterInOut* inputs = avfilter_inout_alloc();
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        const int parsed = avfilter_graph_parse_ptr(graph_, filters.c_str(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        ok_ = parsed >= 0 && avfilter_graph_config(graph_, nullptr) >= 0;
    }
    ~FilterGraph() { avfilter_graph_free(&graph_); }

    bool ok() const { return ok_; }

    // Pushes one frame into every source and pulls what the sink has; true when a frame came out
    // (a graph may hold the first frames back while its inputs synchronise).
    bool Run() {
        for (size_t i = 0; i < sources_.size(); ++i) {
            frames_[i]->pts = pts_;
            if (av_buffersrc_add_frame_flags(sources_[i], frames_[i].get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
                return false;
        }
        ++pts_;
        if (av_buffersink_get_frame(sink_, out_.get()) < 0) return false;
        benchmark::DoNotOptimize(out_->data[0][0]);
        av_frame_unref(out_.get());
        return true;
    }

private:
    static FramePtr Frame(const cv::Mat& picture) {
        FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_BGRA;
        frame->width = picture.cols;
        frame->height = picture.rows;
        av_frame_get_buffer(frame.get(), 0);
        for (int y = 0; y < picture.rows; ++y)
            std::memcpy(frame->data[0] + ptrdiff_t(frame->linesize[0]) * y, picture.ptr(y), size_t(picture.cols) * 4);
        return frame;
    }

    AVFilterGraph* graph_ = nullptr;
    std::vector<AVFilterContext*> sources_;
    AVFilterContext* sink_ = nullptr;
    std::vector<FramePtr> frames_;
    FramePtr out_{av_frame_alloc()};
    int64_t pts_ = 0;
    bool ok_ = false;
};

void RunFfmpeg(benchmark::State& st, const std::vector<LayerPlan>& layers, const std::string& filters) {
    FilterGraph graph(layers, filters);
    if (!graph.ok()) {
        st.SkipWithError("the filter graph could not be built");
        return;
    }
    bool produced = false;
    for (int i = 0; i < 4; ++i) produced = graph.Run() || produced;
    if (!produced) st.SkipWithError("the filter graph gave no frame");
    int64_t frames = 0;
    for (auto _ : st) frames += graph.Run();
    if (frames != int64_t(st.iterations())) st.SkipWithError("a push gave no frame");
}

void FFmpeg_SingleLayer(benchmark::State& st) { RunFfmpeg(st, SingleLayer(), "[in0]format=bgr24[out]"); }

void FFmpeg_FourLayers(benchmark::State& st) {
    const std::string over = ":format=rgb:alpha=premultiplied";
    RunFfmpeg(st, FourLayers(),
              "[in0]scale=1920:1080:flags=bilinear[bg];[in1]scale=960:540:flags=bilinear[pip];"
              "[bg][pip]overlay=64:64" + over + "[v1];[v1][in2]overlay=100:820" + over + "[v2];"
              "[v2][in3]overlay=1450:60" + over + "[v3];[v3]" + kEq + ",format=bgr24[out]");
}

BENCHMARK(FFmpeg_SingleLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_SingleLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FFmpeg_FourLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_FourLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The raster on the worker budget, as kestrava sets it.
    platform::gfx::SetWorkerCap(kWorkers);
    char heading[96];
    std::snprintf(heading, sizeof heading, "ms per %dx%d frame pass (ours on %d workers, FFmpeg on one thread)", kW, kH,
                  kWorkers);
    return kvbench::RunWithRatios(argc, argv, heading, {"SingleLayer", "FourLayers"}, "FFmpeg");
}
