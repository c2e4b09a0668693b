// Skin smoothing per webcam frame on one thread, the frames that look for faces apart from the
// ordinary ones, at 1280x720 and 1920x1080. The real face cascade is used (opencv-data's, named
// by a scratch settings table); the picture is a lit face-sized skin patch on a
// textured background. An ordinary frame has to stay well inside 33 ms (30 fps).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "base/app_settings.h"
#include "video/compositor/skin/skin_smoother.h"

namespace {

constexpr int kRadius = 8;

std::vector<uint8_t> Picture(int width, int height) {
    std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bgra.data() + 4 * (size_t(y) * size_t(width) + size_t(x));
            const int dx = x - width / 2, dy = y - height / 2;
            const bool face = dx * dx * 4 + dy * dy * 3 < height * height / 4;
            const int grain = (x * 7 + y * 13) % 9 - 4;
            if (face) {
                p[0] = uint8_t(120 + grain), p[1] = uint8_t(150 + grain), p[2] = uint8_t(205 + grain);
            } else {
                p[0] = uint8_t((x ^ y) & 0x7F), p[1] = uint8_t(90 + grain), p[2] = uint8_t(60 + (y & 0x3F));
            }
            p[3] = 255;
        }
    return bgra;
}

bool IsDetectionFrame(int64_t frame) { return frame == 20 || frame % 60 == 0; }

// Times only the frames of the chosen kind; the others run between them untimed.
void Frames(benchmark::State& state, int width, int height, bool detection) {
    const std::vector<uint8_t> pixels = Picture(width, height);
    const platform::gfx::ConstImageView view{pixels.data(), width, height, ptrdiff_t(width) * 4};
    vcapture::SkinSmoother smoother(std::make_unique<vcapture::skin::CascadeFaceDetector>());
    platform::gfx::Surface overlay;
    int64_t frame = 0;
    for (auto _ : state) {
        while (IsDetectionFrame(frame + 1) != detection) {
            ++frame;
            smoother.Process(view, kRadius, overlay);
        }
        ++frame;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(smoother.Process(view, kRadius, overlay));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void Ordinary_1280x720(benchmark::State& state) { Frames(state, 1280, 720, false); }
void Detection_1280x720(benchmark::State& state) { Frames(state, 1280, 720, true); }
void Ordinary_1920x1080(benchmark::State& state) { Frames(state, 1920, 1080, false); }
void Detection_1920x1080(benchmark::State& state) { Frames(state, 1920, 1080, true); }

BENCHMARK(Ordinary_1280x720)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Detection_1280x720)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ordinary_1920x1080)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Detection_1920x1080)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(0);  // OpenCV's own workers off: one thread, as on the producer's
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "kv-skin-bench";
    std::filesystem::create_directories(home);
    std::ofstream(home / "settings.tsv") << vcapture::skin::kFaceCascadeSetting
                                         << "\t/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml\n";
    LoadAppSettings(home / "settings.tsv");
    benchmark::Initialize(&argc, argv);
    std::printf("Skin smoothing, ms per frame (one thread), radius %d:\n", kRadius);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
