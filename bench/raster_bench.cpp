// Raster figures per 1920x1080 frame, each beside the same work done by plain OpenCV calls in
// the same run: a full-frame draw, a scaled draw, the BGR read-back, one layer plus read-back
// (the compositor's cheapest frame) and a fused chain of three colour effects.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/ratio_reporter.h"
#include "platform/gfx/convert.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/effect_chain.h"
#include "platform/gfx/parallel.h"

namespace gfx = platform::gfx;
namespace p = gfx::props;

namespace {

// Runs each raster job as two benchmarks, one through platform::gfx and one through OpenCV, over a
// single set of surfaces that F() builds on first use. KV_PAIR registers both halves, and
// RunWithRatios matches them by name afterwards to divide their real times. The benchmarks write
// to the same canvas and BGR buffer, so pixel contents carry over from one to the next while sizes
// and formats stay fixed.
constexpr int kW = 1920, kH = 1080;

// Fills through a cv::Mat that shares the surface's memory, so nothing has to be copied back at
// the end.
gfx::Surface Noise(int w, int h) {
    gfx::Surface s(w, h);
    cv::Mat m = s.View().Mat();
    // The upper bound is exclusive, so 256 yields bytes from 0 to 255.
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    std::vector<cv::Mat> planes;
    cv::split(m, planes);
    // Random alpha would turn the draws into blends; with 255 everywhere a draw is comparable to
    // the plain copy it is measured against.
    planes[3].setTo(255);
    // The Mat already has the right size and type, so merge writes into the surface instead of
    // allocating.
    cv::merge(planes, m);
    return s;
}

// BGR rows are packed without padding: 1920 * 3 = 5760 bytes per row, 6,220,800 in all.
struct Frames {
    gfx::Surface full = Noise(kW, kH);
    gfx::Surface small = Noise(1280, 720);
    gfx::Surface canvas = Noise(kW, kH);
    std::vector<uint8_t> bgr = std::vector<uint8_t>(size_t(kW) * kH * 3);
};
// Each benchmark calls this before its timed loop, so generating the noise is never part of a
// figure.
Frames& F() {
    static Frames f;
    return f;
}

void Ours_FullFrameDraw(benchmark::State& st) {
    auto& f = F();
    for (auto _ : st) {
        gfx::DrawImage(f.canvas.View(), gfx::RectF::FromSize(kW, kH), f.full.View(), gfx::RectF::FromSize(kW, kH));
        benchmark::ClobberMemory();
    }
}
void OpenCV_FullFrameDraw(benchmark::State& st) {
    auto& f = F();
    cv::Mat dst = f.canvas.View().Mat();
    // The cast picks the const overload of View(), as this side is only read.
    const cv::Mat src = static_cast<const gfx::Surface&>(f.full).View().Mat();
    for (auto _ : st) {
        // Copies into the canvas memory because dst already matches in size and type; a mismatch
        // would make OpenCV allocate a new buffer.
        src.copyTo(dst);
        benchmark::ClobberMemory();
    }
}

void Ours_ScaledDraw(benchmark::State& st) {
    auto& f = F();
    for (auto _ : st) {
        // Enlarges by 1.5 in both directions: 1280 to 1920 and 720 to 1080.
        gfx::DrawImage(f.canvas.View(), gfx::RectF::FromSize(kW, kH), f.small.View(), gfx::RectF::FromSize(1280, 720));
        benchmark::ClobberMemory();
    }
}
void OpenCV_ScaledDraw(benchmark::State& st) {
    auto& f = F();
    cv::Mat dst = f.canvas.View().Mat();
    const cv::Mat src = static_cast<const gfx::Surface&>(f.small).View().Mat();
    for (auto _ : st) {
        // With an explicit target size the two zero scale factors are ignored and derived from the
        // sizes.
        cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::ClobberMemory();
    }
}

void Ours_BgrReadBack(benchmark::State& st) {
    auto& f = F();
    for (auto _ : st) {
        gfx::ReadBackBgr(static_cast<const gfx::Surface&>(f.canvas).View(), f.bgr.data(), kW * 3);
        benchmark::ClobberMemory();
    }
}
void OpenCV_BgrReadBack(benchmark::State& st) {
    auto& f = F();
    const cv::Mat src = static_cast<const gfx::Surface&>(f.canvas).View().Mat();
    // Wraps the shared buffer with OpenCV's default packed step, the same 5760 bytes that our
    // read-back is given.
    cv::Mat dst(kH, kW, CV_8UC3, f.bgr.data());
    for (auto _ : st) {
        cv::cvtColor(src, dst, cv::COLOR_BGRA2BGR);
        benchmark::ClobberMemory();
    }
}

void Ours_LayerAndReadBack(benchmark::State& st) {
    auto& f = F();
    for (auto _ : st) {
        gfx::Clear(f.canvas.View(), 0xFF000000);
        gfx::DrawImage(f.canvas.View(), gfx::RectF::FromSize(kW, kH), f.full.View(), gfx::RectF::FromSize(kW, kH));
        gfx::ReadBackBgr(static_cast<const gfx::Surface&>(f.canvas).View(), f.bgr.data(), kW * 3);
        benchmark::ClobberMemory();
    }
}
void OpenCV_LayerAndReadBack(benchmark::State& st) {
    auto& f = F();
    cv::Mat canvas = f.canvas.View().Mat();
    const cv::Mat src = static_cast<const gfx::Surface&>(f.full).View().Mat();
    cv::Mat bgr(kH, kW, CV_8UC3, f.bgr.data());
    for (auto _ : st) {
        // Opaque black in B, G, R, A order, the same colour as 0xFF000000 in our version.
        canvas.setTo(cv::Scalar(0, 0, 0, 255));
        src.copyTo(canvas);
        cv::cvtColor(canvas, bgr, cv::COLOR_BGRA2BGR);
        benchmark::ClobberMemory();
    }
}

// Contrast 0.3, saturation 1.4, hue rotation 30 degrees.
constexpr float kContrast = 0.3f, kSaturation = 1.4f, kHue = 30.0f;

void Ours_ColourChain(benchmark::State& st) {
    auto& f = F();
    gfx::Effect contrast(gfx::EffectKind::Contrast), saturation(gfx::EffectKind::Saturation),
        hue(gfx::EffectKind::HueRotation);
    contrast.SetFloat(p::contrast::kContrast, kContrast);
    saturation.SetFloat(p::saturation::kSaturation, kSaturation);
    hue.SetFloat(p::hue_rotation::kAngle, kHue);
    // The order matters and has to match the reference below: contrast, then saturation, then hue.
    gfx::Effect* list[] = {&contrast, &saturation, &hue};
    gfx::EffectChain chain;
    for (auto _ : st) {
        // Works in place, so each pass takes the previous pass's output as its input.
        chain.Apply(list, f.canvas.View());
        benchmark::ClobberMemory();
    }
}

// The same three operations as OpenCV calls: a look-up table and two colour transforms.
void OpenCV_ColourChain(benchmark::State& st) {
    auto& f = F();
    cv::Mat canvas = f.canvas.View().Mat();
    cv::Mat lut(1, 256, CV_8UC4);
    // Our contrast S-curve: two quadratic pieces through mid-grey.
    const auto dark = [](float t) { return 2 * kContrast * t * t + (1 - kContrast) * t; };
    // For kContrast 0.3 the dark half is 0.6t² + 0.7t, which meets the mirrored half at 0.5. Entry
    // 51 (x = 0.2) gives 0.164 and is stored as 42; entry 204 (x = 0.8) gives 0.836, stored as
    // 213. The fourth channel holds i itself, so alpha passes through.
    for (int i = 0; i < 256; ++i) {
        const float x = float(i) / 255;
        const auto v = cv::saturate_cast<uint8_t>(255 * (x <= 0.5f ? dark(x) : 1 - dark(1 - x)));
        lut.at<cv::Vec4b>(0, i) = cv::Vec4b(v, v, v, uint8_t(i));
    }
    // Every colour row of the matrix sums to 1, so greys keep their value for any s. At 1.4 the
    // blue row is 1.3712, -0.286, -0.0852.
    const float s = kSaturation;
    // BGRA order: rows and columns B, G, R, A.
    const cv::Matx44f sat(0.072f + 0.928f * s, 0.715f - 0.715f * s, 0.213f - 0.213f * s, 0,
                          0.072f - 0.072f * s, 0.715f + 0.285f * s, 0.213f - 0.213f * s, 0,
                          0.072f - 0.072f * s, 0.715f - 0.715f * s, 0.213f + 0.787f * s, 0, 0, 0, 0, 1);
    // cos and sin take radians: 30 degrees is about 0.524, giving c = 0.866 and sn = 0.5.
    const float r = kHue * std::numbers::pi_v<float> / 180, c = std::cos(r), sn = std::sin(r);
    // The c and sn terms cancel along each row, which again leaves greys alone; at angle 0 the
    // matrix becomes the identity.
    const cv::Matx44f hue(0.072f + c * 0.928f + sn * 0.072f, 0.715f - c * 0.715f + sn * 0.715f, 0.213f - c * 0.213f - sn * 0.787f, 0,
                          0.072f - c * 0.072f - sn * 0.283f, 0.715f + c * 0.285f + sn * 0.140f, 0.213f - c * 0.213f + sn * 0.143f, 0,
                          0.072f - c * 0.072f + sn * 0.928f, 0.715f - c * 0.715f - sn * 0.715f, 0.213f + c * 0.787f - sn * 0.213f, 0,
                          0, 0, 0, 1);
    for (auto _ : st) {
        cv::LUT(canvas, lut, canvas);
        cv::transform(canvas, canvas, sat);
        cv::transform(canvas, canvas, hue);
        benchmark::ClobberMemory();
    }
}

// The pasted names are the link to the reporter, which looks up "Ours_<name>/real_time" and its
// OpenCV twin. UseRealTime adds that suffix.
#define KV_PAIR(name)                                                       \
    BENCHMARK(Ours_##name)->Unit(benchmark::kMillisecond)->UseRealTime();   \
    BENCHMARK(OpenCV_##name)->Unit(benchmark::kMillisecond)->UseRealTime();
KV_PAIR(FullFrameDraw)
KV_PAIR(ScaledDraw)
KV_PAIR(BgrReadBack)
KV_PAIR(LayerAndReadBack)
KV_PAIR(ColourChain)

}  // namespace

// A new pair needs both functions, a KV_PAIR line and its name in this list. A listed name with
// either half not run, for instance because of a filter, gets no ratio line.
int main(int argc, char** argv) {
    char heading[64];
    std::snprintf(heading, sizeof heading, "ms per %dx%d frame (workers: %d)", kW, kH, gfx::WorkerCap());
    return kvbench::RunWithRatios(argc, argv, heading,
                                  {"FullFrameDraw", "ScaledDraw", "BgrReadBack", "LayerAndReadBack", "ColourChain"});
}
