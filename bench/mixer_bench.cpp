// Cost of one mixed block with eight producers, and how evenly the mixer thread emits blocks.
// Budget: a block under 50 us; block-period jitter under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/amixer.h"
#include "platform/sys/clock.h"

using acapture::CAMixer;

namespace {

constexpr int kTracks = 8;

uint8_t Discard(const int16_t* samples, uint64_t, void*) {
    benchmark::DoNotOptimize(samples[0]);
    return 1;
}

// Eight producers push one block each, then one step mixes one block of all of them.
void BM_MixBlockEightTracks(benchmark::State& state) {
    CAMixer mixer;
    mixer.setBlockCallback(&Discard, nullptr);
    mixer.startManual();
    std::vector<int16_t> pcm(CAMixer::kBlockSamples);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 977) % 20000 - 10000);
    AudioLevelInfo tag{1, "bench", nullptr, 0};
    for (int t = 0; t < kTracks; ++t) {
        mixer.setVolume(t, 0.8f);
        mixer.pushSamples(t, pcm.data(), CAMixer::kBlockBytes, &tag, false);
    }
    CAMixer::StepState step;
    for (auto _ : state) {
        for (int t = 0; t < kTracks; ++t) mixer.pushSamples(t, pcm.data(), CAMixer::kBlockBytes, &tag, false);
        if (mixer.mixStep(step) != 1) state.SkipWithError("the step did not mix exactly one block");
    }
    state.counters["goal_us"] = 50;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MixBlockEightTracks)->Unit(benchmark::kMicrosecond);

struct Times {
    std::vector<int64_t> ns;
};

uint8_t Stamp(const int16_t*, uint64_t, void* context) {
    static_cast<Times*>(context)->ns.push_back(platform::sys::MonotonicNs());
    return 1;
}

// The real thread for a few seconds: deviation of every block from its place in the schedule.
void BM_BlockPeriodJitter(benchmark::State& state) {
    for (auto _ : state) {
        Times times;
        times.ns.reserve(1000);
        CAMixer mixer;
        mixer.setBlockCallback(&Stamp, &times);
        mixer.startMixing();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        mixer.stopMixing();
        const double periodMs = CAMixer::kBlockPeriodMs;
        std::vector<double> deviation;
        for (size_t i = 1; i < times.ns.size(); ++i) {
            double scheduled = static_cast<double>(times.ns[0]) / 1e6 + static_cast<double>(i) * periodMs;
            deviation.push_back(std::abs(static_cast<double>(times.ns[i]) / 1e6 - scheduled));
        }
        std::sort(deviation.begin(), deviation.end());
        const size_t n = times.ns.size();
        state.counters["blocks"] = static_cast<double>(n);
        state.counters["period_ms"] =
            n > 1 ? static_cast<double>(times.ns.back() - times.ns.front()) / 1e6 / static_cast<double>(n - 1) : 0;
        state.counters["jitter_p99_ms"] = deviation.empty() ? 0 : deviation[deviation.size() * 99 / 100];
        state.counters["jitter_max_ms"] = deviation.empty() ? 0 : deviation.back();
        state.counters["goal_ms"] = 2;
    }
}
BENCHMARK(BM_BlockPeriodJitter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
