// CPU cost of encoding once for several outputs: the same 1280x720 30 fps stream (with its
// audio) goes to one output and then to three outputs with equal settings. Three outputs should
// cost at most 1.15 times the CPU of one, since they share one encode.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "broadcast/engine/engine.h"
#include "broadcast/engine/engine_hooks.h"
#include "broadcast/engine/server.h"
#include "platform/sys/clock.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 30, kSeconds = 3;
constexpr int kBlockSamples = 2048;

// Counts the CPU time of all threads of the process, so encoder threads are included while time
// spent sleeping adds nothing.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// One second of moving picture, made ahead so that drawing it costs nothing during the
// measurement. Each frame shifts the pattern, which gives the encoder motion to work on.
std::vector<std::vector<uint8_t>> MakeFrames() {
    std::vector<std::vector<uint8_t>> frames(kFps);
    for (int f = 0; f < kFps; ++f) {
        auto& frame = frames[f];
        frame.resize(static_cast<size_t>(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* pixel = &frame[(static_cast<size_t>(y) * kWidth + x) * 3];
                pixel[0] = static_cast<uint8_t>((x + f * 8) & 0xff);
                pixel[1] = static_cast<uint8_t>((y * 2 + f * 4) & 0xff);
                pixel[2] = static_cast<uint8_t>(((x ^ y) + f) & 0xff);
            }
    }
    return frames;
}

// Makes 2048 stereo 16-bit samples, 8192 bytes, of a 440 Hz tone. The argument is the block's
// position in the whole stream, so the sine runs on without a jump from one block to the next.
std::vector<uint8_t> MakeBlock(int64_t first) {
    std::vector<uint8_t> block(kBlockSamples * 4);
    auto* samples = reinterpret_cast<int16_t*>(block.data());
    for (int i = 0; i < kBlockSamples; ++i) {
        const auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * (first + i) / 44100.0));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return block;
}

// Only the file name depends on the argument; all encoder settings are equal, which is the
// condition for the outputs to share one encode.
StreamSettings SoftwarePresetSettings(int n) {
    StreamSettings settings;
    settings.url = "bench" + std::to_string(n) + ".mp4";
    settings.format = StandardStreamFormat(kWidth, kHeight, kFps);
    settings.videoCodec = "libx264";
    // The "zerolatency" tuning keeps x264 from holding frames back for lookahead or B-frames. The
    // benchmark relies on packets coming out promptly, as it waits for one per frame before it
    // stops the engine.
    for (auto [key, value] : {std::pair{"g", "60"}, {"preset", "veryfast"}, {"profile", "high"},
                              {"tune", "zerolatency"}, {"b", "3500K"}, {"bufsize", "5000K"},
                              {"maxrate", "3500K"}, {"minrate", "3500K"}})
        AssignCString(settings.videoOptions.Set(key), value);
    settings.audioCodec = "libfdk_aac";
    AssignCString(settings.audioOptions.Set("b"), "128K");
    return settings;
}

// Stands in for the muxers: marks each output as writing and discards what it receives.
class DiscardingOutputs {
public:
    DiscardingOutputs() {
        // Replaces the start of a muxer thread: the output is marked as writing and kept here by
        // its id. The shared pointers keep configuration and output alive until this object goes.
        bcast::SetMuxThreadStarter([this](std::shared_ptr<bcast::server> configuration, int32_t id) {
            auto output = configuration->ServerFindOutput(id);
            output->MarkWritingStarted(platform::sys::GetTickCount());
            std::lock_guard<std::mutex> guard(lock_);
            outputs_[id] = {configuration, output};
        });
        drainer_ = std::thread([this] {
            while (!stop_) {
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    // Both queues are emptied every 2 ms or so, so packets do not pile up; only
                    // video packets are counted, as the measurement ends on their number.
                    for (auto& [id, entry] : outputs_) {
                        while (entry.second->TakeFront('v')) ++video_;
                        while (entry.second->TakeFront('a')) {}
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The order matters: the drainer is joined first, so the map can then be walked without the
    // lock, and the starter is cleared because its lambda holds this object's address.
    ~DiscardingOutputs() {
        stop_ = true;
        drainer_.join();
        bcast::SetMuxThreadStarter(nullptr);
        for (auto& [id, entry] : outputs_) entry.first->ServerRemoveOutput(id);
    }
    bool EncodersOpen() {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& [id, entry] : outputs_)
            if (!entry.first->Input('v').Holder() || !entry.first->Input('a').Holder()) return false;
        // An empty map counts as not open, so the caller keeps waiting until a first output has
        // been registered.
        return !outputs_.empty();
    }
    size_t VideoPackets() const { return video_; }

private:
    std::mutex lock_;
    std::map<int32_t, std::pair<std::shared_ptr<bcast::server>, std::shared_ptr<bcast::srvmux>>> outputs_;
    std::atomic<size_t> video_{0};
    std::atomic<bool> stop_{false};
    std::thread drainer_;
};

// Lowest CPU seconds seen for each number of outputs, read by main for the ratio.
std::map<int, double> g_cpuSeconds;

void BM_EncodeOnce(benchmark::State& state) {
    const int outputCount = static_cast<int>(state.range(0));
    static const auto frames = MakeFrames();
    const StreamFormat format = StandardStreamFormat(kWidth, kHeight, kFps);

    for (auto _ : state) {
        bcast::EngineSetFormat(format);
        // Must exist before the outputs are opened, since its constructor installs the starter
        // they go through. It is destroyed at the end of the iteration, after EngineStopAll.
        DiscardingOutputs outputs;
        for (int i = 0; i < outputCount; ++i) bcast::EngineOpenOutput(SoftwarePresetSettings(i));
        while (!outputs.EncodersOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

        // Real time: frames every 1/30 s, audio blocks every 2048/44100 s, for a few seconds.
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int totalFrames = kFps * kSeconds;
        int64_t blocks = 0;
        for (int f = 0; f < totalFrames; ++f) {
            // Each due time is reckoned from the start and not from the previous frame, so late
            // wake-ups do not add up.
            const auto due = start + std::chrono::microseconds(f * 1000000LL / kFps);
            std::this_thread::sleep_until(due);
            const auto& frame = frames[f % kFps];
            bcast::EnginePushVideo(frame.data(), frame.size(), f * 1000LL / kFps);
            // Queues the audio that has begun by this frame's time. Frame 0 brings block 0; the
            // next block begins at 2048 * 1000 / 44100 = 46 ms, so frame 1 at 33 ms brings none
            // and frame 2 at 66 ms brings block 1.
            while (blocks * kBlockSamples * 1000 / 44100 <= f * 1000LL / kFps) {
                const auto block = MakeBlock(blocks * kBlockSamples);
                // The audio goes to the engine in a malloc block that is not freed here, whereas
                // the video frames stay owned by the static list.
                auto* copy = static_cast<uint8_t*>(std::malloc(block.size()));
                std::memcpy(copy, block.data(), block.size());
                ++blocks;
                // The counter has already moved on, so the time given is the block's end: 46 ms
                // for the first.
                bcast::EngineQueueData('a', copy, block.size(), blocks * kBlockSamples * 1000 / 44100);
            }
        }
        // Every output receives its own packet for each frame even when the encode is shared: 90
        // for one output, 270 for three. Waiting for them puts the encoding of the last frames
        // inside the measured CPU time.
        const size_t expected = static_cast<size_t>(totalFrames) * outputCount;
        while (outputs.VideoPackets() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double cpu = ProcessCpuSeconds() - cpuStart;
        state.SetIterationTime(cpu);
        // The lower of the repetitions: the first run also warms caches and the allocator.
        auto known = g_cpuSeconds.find(outputCount);
        if (known == g_cpuSeconds.end() || cpu < known->second) g_cpuSeconds[outputCount] = cpu;
        state.counters["cpu_s"] = cpu;
        state.counters["video_packets"] = static_cast<double>(outputs.VideoPackets());
        bcast::EngineStopAll();
    }
}

// Each case runs one three-second pass, repeated three times; manual time makes the reported
// milliseconds CPU time instead of the fixed real-time length.
BENCHMARK(BM_EncodeOnce)->Arg(1)->Arg(3)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave out one of the two cases, and then no ratio is printed.
    if (g_cpuSeconds.count(1) && g_cpuSeconds.count(3) && g_cpuSeconds[1] > 0) {
        const double ratio = g_cpuSeconds[3] / g_cpuSeconds[1];
        std::printf("Encode once: CPU of 1 output %.3f s, of 3 equal outputs %.3f s, ratio %.3f "
                    "(goal at most 1.15)\n",
                    g_cpuSeconds[1], g_cpuSeconds[3], ratio);
    }
    return 0;
}
