// The streamer's pacing at 1920x1080:
//   Tick     one pacing tick: the newest frame copied into the latest-frame buffer and handed to
//            the engine (which copies it once more for its encoders), beside one plain memcpy of
//            the same frame in the same run;
//   Jitter   the real pacing thread for 10 s behind a canvas composing 30 frames per second, with
//            audio blocks every 23.22 ms: the spread of the intervals between the frames it hands on.
// The engine is told one output writes, so the hand-off does its copy; no encoder runs, so the
// figures are the streamer's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "broadcast/engine/engine.h"
#include "broadcast/engine/engine_state.h"
#include "broadcast/ff_streamer.h"
#include "broadcast/streamer_core.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr size_t kFrameBytes = static_cast<size_t>(kW) * kH * 3;

StreamFormat Format1080p30() { return StandardStreamFormat(kW, kH, 30.0); }

std::vector<uint8_t> Frame(uint8_t seed) {
    std::vector<uint8_t> frame(kFrameBytes);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + seed);
    return frame;
}

void Ours_Tick(benchmark::State& state) {
    bcast::EngineInit();
    bcast::ChangeActiveOutputs(1);
    std::atomic<int64_t> lastFrame{0};
    bcast::StreamerCore core(platform::sys::SystemClock::Instance(), &lastFrame, Format1080p30());
    const auto frame = Frame(1);
    int64_t stamp = 0;
    for (auto _ : state) {
        core.KeepFrame(frame.data(), frame.size());
        core.HandOff(core.TakeFrame(0).frame, stamp);
        stamp += 33;
    }
    bcast::ChangeActiveOutputs(-1);
}

void Memcpy_Tick(benchmark::State& state) {
    const auto frame = Frame(1);
    std::vector<uint8_t> copy(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// Runs the pacing thread for 10 s and reads each hand-off's stamp from the last-frame hook.
void PacingJitter(benchmark::State& state) {
    for (auto _ : state) {
        std::atomic<int64_t> lastFrame{0};
        bcast::StreamerSetup setup;
        setup.lastFrameStamp = &lastFrame;
        setup.format = Format1080p30();
        bcast::CFFStreamer streamer(setup);
        // An auto-restart target waiting for its restart counts as a stream: pacing runs.
        streamer.AddStream(StreamSettings(), kTargetStarted);
        streamer.SetStreamState(0, kStreamRestartPending, nullptr);
        std::atomic<bool> running{true};
        std::thread audio([&] {
            const std::vector<uint8_t> block(4096);
            auto next = std::chrono::steady_clock::now();
            while (running) {
                streamer.PushAudio(block.data(), block.size(), 0);
                next += std::chrono::microseconds(1024LL * 1000000 / 44100);
                std::this_thread::sleep_until(next);
            }
        });
        // The canvas: one composed frame every 1/30 s, as the frame clock ticks.
        std::thread canvas([&] {
            const auto frame = Frame(2);
            auto next = std::chrono::steady_clock::now();
            while (running) {
                streamer.SetVideoFrame(frame.data(), frame.size(), platform::sys::MonotonicNs() / 1000000);
                next += std::chrono::nanoseconds(1000000000LL / 30);
                std::this_thread::sleep_until(next);
            }
        });
        std::vector<int64_t> stamps;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int64_t seen = 0;
        while (std::chrono::steady_clock::now() < end) {
            const int64_t now = lastFrame.load();
            if (now != seen) stamps.push_back(seen = now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        running = false;
        audio.join();
        canvas.join();
        std::vector<double> intervals;
        for (size_t i = 1; i < stamps.size(); ++i) intervals.push_back((stamps[i] - stamps[i - 1]) / 1e6);
        double mean = 0, worst = 0, square = 0;
        for (double v : intervals) mean += v;
        mean /= static_cast<double>(std::max<size_t>(intervals.size(), 1));
        for (double v : intervals) {
            square += (v - 1000.0 / 30.0) * (v - 1000.0 / 30.0);
            worst = std::max(worst, std::fabs(v - 1000.0 / 30.0));
        }
        const double rms = std::sqrt(square / static_cast<double>(std::max<size_t>(intervals.size(), 1)));
        state.counters["frames"] = static_cast<double>(stamps.size());
        state.counters["mean_ms"] = mean;
        state.counters["jitter_rms_ms"] = rms;
        state.counters["jitter_max_ms"] = worst;
        std::printf("Pacing at 30 fps over 10 s: %zu frames, mean interval %.3f ms, jitter rms %.3f ms, max %.3f ms\n",
                    stamps.size(), mean, rms, worst);
    }
}

}  // namespace

BENCHMARK(Ours_Tick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy_Tick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PacingJitter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    return kvbench::RunWithRatios(argc, argv, "One pacing tick at 1920x1080 against one memcpy of the frame", {"Tick"},
                                  "Memcpy");
}
