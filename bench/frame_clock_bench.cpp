// Canvas passes per second at 24, 25, 29.97, 30 and 60 fps, measured on the real clock with the
// real frame-clock and canvas threads: a memory renderer stamps every pass it receives.
// Goal: the pass rate equals the frame rate within 0.1 % over 60 s.
// By default each rate is measured for 5 s; "--seconds=60" measures the goal's full minute.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "platform/sys/clock.h"
#include "video/compositor/canvas.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/render_device.h"
#include "video/compositor/video_context.h"

namespace {

double g_seconds = 5;
std::map<int64_t, double> g_passesPerSecond;  // by frame rate x 100

// The first and last pass stamped while recording, and how many passes lay between.
struct PassStamps {
    std::atomic<bool> recording{false};
    int64_t count = 0, firstNs = 0, lastNs = 0;  // written by the canvas thread only

    static void OnFrame(const vcapture::FrameReadyInfo*, void* user) {
        auto* self = static_cast<PassStamps*>(user);
        if (!self->recording.load()) return;
        const int64_t now = platform::sys::MonotonicNs();
        if (self->count++ == 0) self->firstNs = now;
        self->lastNs = now;
    }
};

void BM_CanvasPassesPerSecond(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0)) / 100;
    for (auto _ : state) {
        PassStamps stamps;
        auto* context = new vcapture::CVideoContext();
        vcapture::CMMFCanvas* canvas = context->getCanvas();
        canvas->setSize({640, 360});
        vcapture::SetUpRenderDevice(canvas);
        canvas->setFrameRate(static_cast<float>(rate));
        auto* renderer = static_cast<vcapture::CMMFMemoryRenderer*>(context->createRenderer(vcapture::kRendererMemory));
        renderer->setFrameCallback(&PassStamps::OnFrame, &stamps);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the threads settle
        stamps.recording = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(g_seconds));
        stamps.recording = false;
        context->deleteContext();  // returns once the canvas thread has ended
        if (stamps.count < 2) {
            state.SkipWithError("fewer than two passes");
            return;
        }
        const double seconds = static_cast<double>(stamps.lastNs - stamps.firstNs) / 1e9;
        const double perSecond = static_cast<double>(stamps.count - 1) / seconds;
        state.SetIterationTime(seconds);
        state.counters["fps"] = rate;
        state.counters["passes_per_s"] = perSecond;
        state.counters["error_pct"] = (perSecond / rate - 1) * 100;
        state.counters["goal_pct"] = 0.1;
        g_passesPerSecond[state.range(0)] = perSecond;
    }
}
BENCHMARK(BM_CanvasPassesPerSecond)
    ->Arg(2400)->Arg(2500)->Arg(2997)->Arg(3000)->Arg(6000)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Takes "--seconds=N" away before the benchmark library reads its own flags.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            g_seconds = std::max(1.0, std::atof(argv[i] + 10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nCanvas passes per second over %.0f s (goal: the frame rate within 0.1 %%)\n", g_seconds);
    for (const auto& [rate100, perSecond] : g_passesPerSecond) {
        const double rate = static_cast<double>(rate100) / 100;
        std::printf("  %6.2f fps   %9.4f passes/s   %+7.3f %%\n", rate, perSecond, (perSecond / rate - 1) * 100);
    }
    return 0;
}
