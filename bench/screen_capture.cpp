// Screen capture figures on a private 1920x1080 Xvfb: one grab of the whole screen copied, made
// opaque, into the picture a layer draws, through shared memory (ours) and, as the reference in
// the same run, through XGetImage over the socket. Prints grabs per second and ms per grab.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "bench/ratio_reporter.h"
#include "platform/x11/connection.h"
#include "platform/x11/screen_grabber.h"
#include "video/compositor/shared_picture.h"
#include "tests/tools/private_x_server.h"

namespace {

constexpr int kW = 1920, kH = 1080;

void GrabIntoSharedPicture(benchmark::State& state, bool sharedMemory) {
    platform::x11::Connection connection;
    platform::x11::ScreenGrabber grabber(connection, sharedMemory);
    vcapture::SharedPicture shared;
    shared.picture.Resize(kW, kH);
    for (auto _ : state) {
        if (!grabber.Grab({0, 0, kW, kH})) {
            state.SkipWithError("the X server refused the grab");
            break;
        }
        std::lock_guard<std::mutex> lock(shared.lock);
        platform::x11::CopyOpaque(grabber.Pixels(), shared.picture.View());
    }
    state.counters["grabs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Ours_Grab1080p(benchmark::State& state) { GrabIntoSharedPicture(state, true); }
void XGetImage_Grab1080p(benchmark::State& state) { GrabIntoSharedPicture(state, false); }

BENCHMARK(Ours_Grab1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XGetImage_Grab1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    kvtest::PrivateXServer server(kW, kH);
    if (!server.Ok()) {
        std::fprintf(stderr, "screen_capture: Xvfb could not be started\n");
        return 1;
    }
    kvtest::ColourWindow window(100, 100, 800, 600, 0x336699);
    return kvbench::RunWithRatios(argc, argv, "1920x1080 screen grab into the layer's picture", {"Grab1080p"},
                                  "XGetImage");
}
