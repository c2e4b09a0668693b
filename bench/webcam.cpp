// A webcam frame's way from the dequeued buffer to the layer, per 1920x1080 frame: the webcam
// source's conversion (NV12, YUY2 and MJPEG) and the layer's sendFrame, beside the same way with
// FFmpeg's swscale doing the NV12 and YUY2 conversions. The dequeue itself hands over a mapped
// buffer without copying, so timing starts at its bytes. Both sides run on one thread; the canvas
// pass that empties the layer's ring between frames is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

extern "C" {
#include <libswscale/swscale.h>
}

#include "bench/ratio_reporter.h"
#include "platform/camera/camera_modes.h"
#include "platform/gfx/parallel.h"
#include "video/compositor/layer.h"
#include "video/sources/webcam_picture.h"

namespace {

namespace cam = platform::camera;
constexpr int kW = 1920, kH = 1080;

// A camera-like picture: colour ramps with some detail, so JPEG has something to code.
cv::Mat Scene() {
    cv::Mat bgr(kH, kW, CV_8UC3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            bgr.at<cv::Vec3b>(y, x) = {uint8_t(x * 255 / kW), uint8_t(y * 255 / kH), uint8_t((x ^ y) & 0xFF)};
    return bgr;
}

std::vector<uint8_t> Frame(uint32_t format) {
    if (format == cam::kFormatMjpeg) {
        std::vector<uint8_t> jpeg;
        cv::imencode(".jpg", Scene(), jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
        return jpeg;
    }
    std::vector<uint8_t> frame(format == cam::kFormatNv12 ? kW * kH * 3 / 2 : kW * kH * 2);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(16 + (i * 7) % 220);
    return frame;
}

// A layer ready for 1920x1080 frames, and a canvas picture to empty its ring into.
struct LayerRig {
    vcapture::CMMFLayer layer{nullptr};
    platform::gfx::Surface canvas{kW, kH};
    LayerRig() {
        layer.setSize({kW, kH});
        layer.setNativeSize({kW, kH});
        vcapture::CMMFLayer::init(&layer);
    }
    void drain() { vcapture::CMMFLayer::draw(&layer, canvas.View()); }
};

template <typename Convert>
void Timed(benchmark::State& state, LayerRig& rig, Convert&& convert) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        convert();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        rig.drain();
    }
}

void Ours(benchmark::State& state, uint32_t format) {
    platform::gfx::SetWorkerCap(1);
    const std::vector<uint8_t> frame = Frame(format);
    const uint32_t stride = format == cam::kFormatYuyv ? kW * 2 : format == cam::kFormatNv12 ? kW : 0;
    const cam::StreamFormat stream{format, kW, kH, stride, uint32_t(frame.size())};
    vcapture::WebcamPicture picture;
    LayerRig rig;
    Timed(state, rig, [&] {
        const auto out = picture.Convert(stream, frame.data(), frame.size());
        if (!out.pixels) state.SkipWithError("frame dropped");
        rig.layer.sendFrame(out.pixels, kW, kH, out.format, nullptr);
    });
}

void SwScale(benchmark::State& state, AVPixelFormat from) {
    const std::vector<uint8_t> frame = Frame(from == AV_PIX_FMT_NV12 ? cam::kFormatNv12 : cam::kFormatYuyv);
    SwsContext* sws = sws_getContext(kW, kH, from, kW, kH, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> bgra(size_t(kW) * kH * 4);
    const uint8_t* src[4] = {frame.data(), from == AV_PIX_FMT_NV12 ? frame.data() + kW * kH : nullptr, nullptr, nullptr};
    const int srcStride[4] = {from == AV_PIX_FMT_NV12 ? kW : kW * 2, from == AV_PIX_FMT_NV12 ? kW : 0, 0, 0};
    uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {kW * 4, 0, 0, 0};
    LayerRig rig;
    Timed(state, rig, [&] {
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
        rig.layer.sendFrame(bgra.data(), kW, kH, vcapture::kPixelBgra32, nullptr);
    });
    sws_freeContext(sws);
}

void Ours_NV12(benchmark::State& state) { Ours(state, cam::kFormatNv12); }
void Ours_YUY2(benchmark::State& state) { Ours(state, cam::kFormatYuyv); }
void Ours_MJPEG(benchmark::State& state) { Ours(state, cam::kFormatMjpeg); }
void SwScale_NV12(benchmark::State& state) { SwScale(state, AV_PIX_FMT_NV12); }
void SwScale_YUY2(benchmark::State& state) { SwScale(state, AV_PIX_FMT_YUYV422); }

BENCHMARK(Ours_NV12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SwScale_NV12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_YUY2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SwScale_YUY2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_MJPEG)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    return kvbench::RunWithRatios(argc, argv, "Webcam frame to layer, ms per 1920x1080 frame (one thread):",
                                  {"NV12", "YUY2"}, "SwScale");
}
