// The virtual-camera output's cost per 1920x1080 frame, sent to one open format (1280x720) and
// to three (640x480 letterboxed, 1280x720, 1920x1080), beside swscale doing the same scaling
// and flip into the same buffers in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "bench/ratio_reporter.h"
#include "platform/vcam/virtual_camera.h"
#include "platform/vcam/virtual_camera_formats.h"
#include "video/compositor/virtual_driver_interface.h"

namespace {

using platform::vcam::FormatRowOfSize;
using platform::vcam::VirtualCameraFormats;

constexpr int kWidth = 1920, kHeight = 1080;

// A camera that takes every frame and keeps none, so only the output's own work is measured.
class DiscardingCamera final : public platform::vcam::IVirtualCamera {
public:
    explicit DiscardingCamera(uint32_t mask) : mask_(mask) {}
    bool GetOpenedFormats(uint32_t& mask) override {
        mask = mask_;
        return true;
    }
    // Passing the first byte to DoNotOptimize makes it count as used; returning true reports the
    // frame as taken.
    bool SetFrame(uint32_t, const uint8_t* bytes, size_t) override {
        benchmark::DoNotOptimize(bytes[0]);
        return true;
    }
    bool SetControlValue(uint32_t) override { return true; }
    bool GetControlValue(uint32_t&) override { return true; }

private:
    uint32_t mask_;
};

// Finds a camera under whatever name is asked for, so the benchmark does not depend on an
// installed device. Each camera reports the mask given here as its opened formats.
class DiscardingDriver final : public platform::vcam::IVirtualCameraDriver {
public:
    explicit DiscardingDriver(uint32_t mask) : mask_(mask) {}
    std::shared_ptr<platform::vcam::IVirtualCamera> FindByName(const std::string&) override {
        return std::make_shared<DiscardingCamera>(mask_);
    }

private:
    uint32_t mask_;
};

// Returns indices into VirtualCameraFormats. Any count other than 1 gives the three-format set.
std::vector<int> RowsOf(int formats) {
    if (formats == 1) return {FormatRowOfSize(1280, 720)};
    return {FormatRowOfSize(640, 480), FormatRowOfSize(1280, 720), FormatRowOfSize(1920, 1080)};
}

// Built on the first call and then shared, so both sides read the same 1920 * 1080 * 3 = 6220800
// bytes and filling them costs nothing in later calls.
const std::vector<uint8_t>& Frame() {
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 3);
        // Keeps bits 24 to 31 of the product, which scatters neighbouring values: index 0 gives 0,
        // index 1 gives 158 and index 2 gives 60.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 2654435761u >> 24);
        return bytes;
    }();
    return frame;
}

void Ours(benchmark::State& state, int formats) {
    uint32_t mask = 0;
    // Each format has its own bit, so OR-ing them marks exactly the chosen rows as open.
    for (int row : RowsOf(formats)) mask |= VirtualCameraFormats[row].bit;
    platform::vcam::SetDriver(std::make_shared<DiscardingDriver>(mask));
    vcapture::CVirtualDriverInterface output;
    // The driver has to be in place before this call. After SkipWithError the timing loop runs no
    // iterations, and the cleanup below still happens.
    if (!output.Init()) state.SkipWithError("no camera");
    const vcapture::FrameImage frame{Frame().data(), kWidth, kHeight, kWidth * 3, 3};
    for (auto _ : state) output.SendFrame(frame);
    output.Destroy();
    platform::vcam::SetDriver(nullptr);
}

// The same letterboxed scaling and flip with swscale's nearest-neighbour scaler.
void Swscale(benchmark::State& state, int formats) {
    // One output per format. The scaler is a plain pointer without a destructor, so it survives
    // moves while the vector grows and has to be freed by hand after the loop.
    struct Target {
        std::vector<uint8_t> pixels;
        vcapture::FrameRect rect;
        int width, height;
        SwsContext* scaler;
    };
    std::vector<Target> targets;
    for (int row : RowsOf(formats)) {
        const auto& format = VirtualCameraFormats[row];
        const auto rect = vcapture::LetterboxRect(kWidth, kHeight, format.width, format.height);
        targets.push_back({std::vector<uint8_t>(size_t(format.width) * format.height * 3), rect, format.width,
                           format.height,
                           sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, rect.width, rect.height, AV_PIX_FMT_BGR24,
                                          SWS_POINT, nullptr, nullptr, nullptr)});
    }
    const uint8_t* source[1] = {Frame().data()};
    const int sourceStride[1] = {kWidth * 3};
    for (auto _ : state) {
        for (Target& t : targets) {
            // The scaler writes only inside the rectangle, so the bars around it must be cleared
            // separately. This is timed as part of the frame's cost.
            std::memset(t.pixels.data(), 0, t.pixels.size());
            // Bottom-up: start at the rectangle's last row and step backwards.
            uint8_t* target[1] = {t.pixels.data() + size_t(t.height - 1 - t.rect.y) * t.width * 3 + size_t(t.rect.x) * 3};
            // The negative stride does the flip. For a 640x480 target with a 360-row rectangle at
            // y 60, the stride is -1920 bytes: the source's top row lands in buffer row 419 and
            // its last in row 60.
            const int targetStride[1] = {-t.width * 3};
            sws_scale(t.scaler, source, sourceStride, 0, kHeight, target, targetStride);
            benchmark::DoNotOptimize(t.pixels[0]);
        }
    }
    for (Target& t : targets) sws_freeContext(t.scaler);
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& [name, formats] : {std::pair{"OneFormat", 1}, {"ThreeFormats", 3}}) {
        // UseRealTime measures wall-clock time instead of the calling thread's CPU time, so time
        // spent waiting for other threads counts too. The name suffixes must match those passed to
        // RunWithRatios below.
        benchmark::RegisterBenchmark((std::string("Ours_") + name).c_str(), Ours, formats)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("swscale_") + name).c_str(), Swscale, formats)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return kvbench::RunWithRatios(argc, argv, "Virtual camera, ms per 1920x1080 frame",
                                  {"OneFormat", "ThreeFormats"}, "swscale");
}
