// Milliseconds per 1920 x 1080 frame of the spatial effects and the 3D LUT on 2 worker
// threads (the budget is 25 ms each). Times are wall-clock: the work runs on the pool.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/gfx/blur.h"
#include "platform/gfx/directional_blur.h"
#include "platform/gfx/highlights_shadows.h"
#include "platform/gfx/lut3d.h"
#include "platform/gfx/morphology.h"
#include "platform/gfx/parallel.h"
#include "platform/gfx/sharpen.h"
#include "platform/gfx/turbulence.h"

namespace gfx = platform::gfx;

namespace {

// Times each effect on one synthetic frame through the shared Run() template. Each benchmark
// creates its effect object, then passes Run() a lambda that applies it from a source surface to a
// separate destination. Because the object lives in the benchmark function, whatever it keeps from
// the warm-up call is still there in the timed loop.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

gfx::Surface Frame() {
    gfx::Surface s(kWidth, kHeight);
    // The fixed seed gives the same picture on every run, so figures can be compared between runs.
    std::mt19937 rng(42);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = s.Row(y) + 4 * x;
            // Integer ramps: x = 960 gives 127 and the last column, 1919, gives 254. Two smooth
            // channels and one of noise give the filters both flat and busy content.
            p[0] = uint8_t(x * 255 / kWidth);
            p[1] = uint8_t(y * 255 / kHeight);
            p[2] = uint8_t(rng() & 0xFF);
            p[3] = 255;
        }
    return s;
}

template <class Work>
void Run(benchmark::State& state, Work&& work) {
    // Set before any work, including the warm-up, so every figure here is taken under the same
    // cap.
    gfx::SetWorkerCap(2);
    const gfx::Surface src = Frame();
    gfx::Surface dst(kWidth, kHeight);
    work(src, dst);  // warm-up: work planes and cached tables
    for (auto _ : state) {
        work(src, dst);
        // Makes the destination count as used, so the writes to it cannot be optimised away.
        benchmark::DoNotOptimize(dst.Data());
    }
}

// The blur effects' largest amount: a deviation of 20 pixels.
void BM_GaussianBlurDeviation20(benchmark::State& state) {
    gfx::GaussianBlur blur;
    Run(state, [&](const gfx::Surface& s, gfx::Surface& d) { blur.Apply(s.View(), d.View(), 20.0f); });
}

void BM_DirectionalBlur(benchmark::State& state) {
    gfx::DirectionalBlur blur;
    // The angle comes from the Arg values at registration; the amount stays at 20, so the rows
    // differ in direction only.
    const float angle = float(state.range(0));
    Run(state, [&](const gfx::Surface& s, gfx::Surface& d) { blur.Apply(s.View(), d.View(), 20.0f, angle); });
}

void BM_Morphology100x100(benchmark::State& state) {
    gfx::Morphology morphology;
    Run(state, [&](const gfx::Surface& s, gfx::Surface& d) { morphology.Erode(s.View(), d.View(), 100, 100); });
}

void BM_Sharpen(benchmark::State& state) {
    gfx::Sharpen sharpen;
    Run(state, [&](const gfx::Surface& s, gfx::Surface& d) { sharpen.Apply(s.View(), d.View(), 10.0f); });
}

void BM_HighlightsShadows(benchmark::State& state) {
    gfx::HighlightsShadows effect;
    // The values are given by position and so depend on the order in which the settings type takes
    // them.
    const gfx::HighlightsShadowsSettings settings{0.5f, 0.5f, 0.5f, 10.0f};
    Run(state, [&](const gfx::Surface& s, gfx::Surface& d) { effect.Apply(s.View(), d.View(), settings); });
}

void BM_TurbulenceDisplacement(benchmark::State& state) {
    gfx::TurbulenceDisplacement effect;
    Run(state, [&](const gfx::Surface& s, gfx::Surface& d) { effect.Apply(s.View(), d.View(), 100.0f); });
}

void BM_Lut33(benchmark::State& state) {
    constexpr int n = 33;
    // 33 * 33 * 33 entries of four floats, 143,748 in all.
    std::vector<float> table(size_t(n) * n * n * 4);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                // b varies fastest, then g, then r. For r = 1, g = 2, b = 3 the offset is 4 * (3 +
                // 66 + 1089) = 4632, and the entry holds 0.0625, 0.09375, 0.03125, 1.
                float* e = &table[4 * (size_t(b) + size_t(n) * g + size_t(n) * n * r)];
                // Dividing by n - 1 makes the last step, 32, land exactly on 1.0.
                e[0] = float(g) / (n - 1);
                e[1] = float(b) / (n - 1);
                e[2] = float(r) / (n - 1);
                e[3] = 1.0f;
            }
    gfx::Lut3D lut;
    // Loaded before Run(), so only applying the table is timed.
    lut.Set(n, table.data());
    Run(state, [&](const gfx::Surface& s, gfx::Surface& d) { lut.Apply(s.View(), d.View()); });
}

}  // namespace

BENCHMARK(BM_GaussianBlurDeviation20)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each Arg becomes a separate result row and reaches the function as state.range(0).
BENCHMARK(BM_DirectionalBlur)
    ->Arg(0)
    ->Arg(30)
    ->Arg(45)
    ->Arg(60)
    ->Arg(90)
    ->Arg(135)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Morphology100x100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HighlightsShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurbulenceDisplacement)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lut33)->Unit(benchmark::kMillisecond)->UseRealTime();
