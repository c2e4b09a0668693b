// Memory while an encoder cannot keep up: a streamer records 1920x1080 pictures at 30 per second
// with libx264 on one thread at a slow preset (default "placebo"), for KV_SLOW_SECONDS seconds
// (default 60), with sound; run on one core, the encoder makes about half the pictures. Each
// second it samples the resident memory; it prints the rise over the memory once the recording
// runs (after 5 s), the rate the encoder reached and the pictures dropped for the recording. The
// goal: the rise stays under 50 MB however long it runs, and the drops are counted.
//
//   taskset -c 0 build/bin/kv_slow_encoder_bench       (KV_SLOW_PRESET=slower to change it)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "broadcast/ff_streamer.h"
#include "platform/sys/clock.h"
#include "platform/sys/process.h"

namespace {

constexpr int kW = 1920, kH = 1080;

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string oneMinute;
    file >> oneMinute;
    return oneMinute.empty() ? "-" : oneMinute;
}

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

StreamSettings SlowRecording(const std::string& path, const char* preset) {
    StreamSettings settings;
    settings.url = path;
    settings.format = StandardStreamFormat(kW, kH, 30.0);
    settings.videoCodec = "libx264";
    AssignCString(settings.videoOptions.Set("preset"), preset);
    AssignCString(settings.videoOptions.Set("threads"), "1");
    AssignCString(settings.videoOptions.Set("b"), "3000K");
    settings.audioCodec = "libfdk_aac";
    AssignCString(settings.audioOptions.Set("b"), "128K");
    return settings;
}

void SlowEncoderMemory(benchmark::State& state) {
    const int seconds = EnvInt("KV_SLOW_SECONDS", 60);
    const char* preset = std::getenv("KV_SLOW_PRESET") ? std::getenv("KV_SLOW_PRESET") : "placebo";
    const std::string path = (std::filesystem::temp_directory_path() / "kv_slow_encoder.mp4").string();
    for (auto _ : state) {
        bcast::StreamerSetup setup;
        setup.format = StandardStreamFormat(kW, kH, 30.0);
        bcast::CFFStreamer streamer(setup);
        streamer.SetFormat(setup.format, nullptr);
        std::atomic<bool> running{true};
        // The canvas and the mixer, at their rates, before the recording starts (as in the program).
        std::thread feeder([&] {
            // Noise, which no encoder can make cheap: a few pictures in turn.
            std::vector<std::vector<uint8_t>> pictures(4, std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3));
            uint32_t seed = 12345;
            for (auto& picture : pictures)
                for (auto& byte : picture) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
            const std::vector<uint8_t> block(4096);
            const auto start = std::chrono::steady_clock::now();
            int64_t frames = 0, blocks = 0;
            while (running) {
                const auto nextFrame = start + std::chrono::microseconds(frames * 1000000 / 30);
                const auto nextBlock = start + std::chrono::microseconds(blocks * 1024 * 1000000 / 44100);
                std::this_thread::sleep_until(std::min(nextFrame, nextBlock));
                if (nextFrame <= nextBlock) {
                    const std::vector<uint8_t>& frame = pictures[static_cast<size_t>(frames) % pictures.size()];
                    streamer.SetVideoFrame(frame.data(), frame.size(), platform::sys::MonotonicNs() / 1000000);
                    ++frames;
                } else {
                    streamer.PushAudio(block.data(), block.size(), 0);
                    ++blocks;
                }
            }
        });
        streamer.StartFileRecorder(SlowRecording(path, preset));
        uint64_t baseline = 0, peak = 0;
        StreamStats stats;
        for (int s = 1; s <= seconds; ++s) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const uint64_t rss = platform::sys::WorkingSetBytes();
            if (s == 5) baseline = rss;
            peak = std::max(peak, rss);
            streamer.GetStreamStats(bcast::kRecorderIndex, stats);
        }
        streamer.StopFileRecorder();
        running = false;
        feeder.join();
        const double riseMb = (static_cast<double>(peak) - static_cast<double>(baseline)) / (1 << 20);
        const double composed = 30.0 * seconds;
        state.counters["rise_MB"] = riseMb;
        state.counters["dropped"] = static_cast<double>(stats.droppedPictures);
        std::printf("Slow encoder (%s, 1 thread) for %d s: memory rise %.1f MB over the memory at 5 s (goal < 50), "
                    "%llu of %.0f pictures dropped (%.0f %%: the encoder made %.1f per second), load %s\n",
                    preset, seconds, riseMb, static_cast<unsigned long long>(stats.droppedPictures), composed,
                    100.0 * static_cast<double>(stats.droppedPictures) / composed,
                    30.0 - static_cast<double>(stats.droppedPictures) / seconds, LoadAverage().c_str());
    }
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(SlowEncoderMemory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
