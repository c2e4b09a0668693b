// A decoded media-file picture's way to BGRA, per 1920x1080 frame: the direct 4:2:0 conversions
// of the picture sender (8-bit and 10-bit samples) beside FFmpeg's swscale doing the same
// conversion with the flags the sender gives it for other formats. Both on one thread.
#include <benchmark/benchmark.h>

#include <vector>


extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "bench/ratio_reporter.h"
#include "platform/gfx/parallel.h"
#include "video/sources/yuv420_to_bgra.h"

namespace {

// Both sizes are even, so halving them for the chroma planes leaves no remainder.
constexpr int kW = 1920, kH = 1080;

// A decoder-like frame: ramps with some detail in every plane, studio range.
AVFrame* Picture(AVPixelFormat format) {
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = kW;
    frame->height = kH;
    // The format and size must be set first, because the buffer is sized from them. Alignment 0
    // lets FFmpeg choose, so a row may be longer than its pixels.
    av_frame_get_buffer(frame, 0);
    const bool tenBit = format == AV_PIX_FMT_YUV420P10LE;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? kW / 2 : kW;
        const int height = plane ? kH / 2 : kH;
        for (int y = 0; y < height; ++y) {
            // linesize counts bytes for 10-bit samples too, so the row address is worked out in
            // bytes before the cast to 16-bit samples.
            uint8_t* row = frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane];
            for (int x = 0; x < width; ++x) {
                // The remainder is taken before 16 is added, so values stay in 16..235. For x=100,
                // y=10, plane 1: 390 ^ 12 = 394, 394 % 220 = 174, giving 190, or 760 after the
                // 10-bit shift.
                const int value = 16 + ((x * 3 + y * 5 + plane * 40) ^ (x >> 3)) % 220;
                if (tenBit)
                    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value << 2);
                else
                    row[x] = uint8_t(value);
            }
        }
    }
    // The caller owns the frame and must release it with av_frame_free.
    return frame;
}

void Ours(benchmark::State& state, AVPixelFormat format) {
    AVFrame* frame = Picture(format);
    std::vector<uint8_t> bgra(size_t(kW) * kH * 4);
    // Every format but YUV420P counts as 10-bit here, so a further format needs its own case.
    const auto depth = format == AV_PIX_FMT_YUV420P ? vcapture::SampleDepth::k8Bit : vcapture::SampleDepth::k10Bit;
    vcapture::Yuv420ToBgra conversion;
    for (auto _ : state) {
        conversion.Convert(frame->data, frame->linesize, kW, kH, depth, bgra.data());
        benchmark::DoNotOptimize(bgra.data());
    }
    av_frame_free(&frame);
}

void SwScale(benchmark::State& state, AVPixelFormat format) {
    AVFrame* frame = Picture(format);
    std::vector<uint8_t> bgra(size_t(kW) * kH * 4);
    // Source and destination sizes match, so the picture is not resized. The context is made
    // outside the loop to keep its setup out of the timing.
    SwsContext* sws = sws_getContext(kW, kH, format, kW, kH, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // BGRA is packed into one plane, so the other three pointers and strides stay empty.
    uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {kW * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(sws, frame->data, frame->linesize, 0, kH, dst, dstStride);
        benchmark::DoNotOptimize(bgra.data());
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
}

void Ours_420_8bit(benchmark::State& state) { Ours(state, AV_PIX_FMT_YUV420P); }
void Ours_420_10bit(benchmark::State& state) { Ours(state, AV_PIX_FMT_YUV420P10LE); }
void SwScale_420_8bit(benchmark::State& state) { SwScale(state, AV_PIX_FMT_YUV420P); }
void SwScale_420_10bit(benchmark::State& state) { SwScale(state, AV_PIX_FMT_YUV420P10LE); }

BENCHMARK(Ours_420_8bit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SwScale_420_8bit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_420_10bit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SwScale_420_10bit)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    platform::gfx::SetWorkerCap(1);
    // These strings are parts of the benchmark names, as in SwScale_420_8bit, so rename them
    // together.
    return kvbench::RunWithRatios(argc, argv, "Media-file picture to BGRA, ms per 1920x1080 frame (one thread):",
                                  {"420_8bit", "420_10bit"}, "SwScale");
}
