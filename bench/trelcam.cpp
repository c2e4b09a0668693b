// The IP-camera module's decode and scale cost: a 1920x1080 H.264 stream, served over loopback
// HTTP as fast as the module reads it, shown at 1280x720. Prints milliseconds per picture from
// the module's first delivered picture to its last, on the module's one worker thread.
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sys/event.h"
#include "tests/broadcast/process_fixtures.h"
#include "video/sources/avlink/av_source.h"
#include "video/sources/ip_camera_module.h"

namespace {

// The stream is encoded with one picture more than this, so the count can be reached even if the
// last picture is never delivered.
constexpr int kPictures = 250;

// Shared by main and the module's callback. The lock covers the count and both times; done tells
// main that kPictures pictures have arrived.
struct Clock {
    std::mutex lock;
    int pictures = 0;
    std::chrono::steady_clock::time_point first, last;
    platform::sys::Event done{true};
};

}  // namespace

int main() {
    kvtest::ScratchFolder folder;
    const std::string stream = folder.File("camera.ts");
    // Encoding finishes before the camera opens, and the server below only copies the packets, so
    // no encoder competes with the decoder while it is timed.
    kvtest::RunCapture({"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc2=size=1920x1080:rate=25", "-frames:v", std::to_string(kPictures + 1), "-c:v", "libx264",
                        "-preset", "veryfast", "-g", "50", "-pix_fmt", "yuv420p", stream},
                       120000);
    const int port = kvtest::FreeTcpPort();
    kvtest::ChildProcess server;
    if (!server.Start({"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-i", stream, "-c", "copy", "-f", "mpegts",
                       "-listen", "1", "http://127.0.0.1:" + std::to_string(port) + "/camera.ts"}) ||
        !kvtest::WaitForListener(port, 10000)) {
        std::fprintf(stderr, "trelcam bench: the loopback camera did not start\n");
        return 1;
    }
    vcapture::IpCameraModule module({KV_TRELCAM});
    std::unique_ptr<vcapture::IAVSource> camera(module.createSource());
    if (!camera) {
        std::fprintf(stderr, "trelcam bench: cannot load %s\n", KV_TRELCAM);
        return 1;
    }
    Clock clock;
    camera->setVideoCallback([](const uint8_t*, int32_t, void* user) {
        auto& clock = *static_cast<Clock*>(user);
        std::lock_guard<std::mutex> guard(clock.lock);
        const auto now = std::chrono::steady_clock::now();
        if (clock.pictures++ == 0) clock.first = now;
        clock.last = now;
        // Equality sets the event once. A picture that arrives before the close still moves both
        // last and the count, which keeps the average consistent.
        if (clock.pictures == kPictures) clock.done.Set();
    }, &clock);
    camera->setTarget("http://127.0.0.1:" + std::to_string(port) + "/camera.ts");
    camera->setViewport(1280, 720);
    camera->setImageFormat(0);
    camera->open();
    const bool complete = clock.done.Wait(120000);
    camera->close();
    std::lock_guard<std::mutex> guard(clock.lock);
    // The average below divides by the count less one, so it needs at least two pictures.
    if (!complete || clock.pictures < 2) {
        std::fprintf(stderr, "trelcam bench: only %d pictures arrived\n", clock.pictures);
        return 1;
    }
    // The first picture only starts the span, so n pictures enclose n - 1 intervals: 250 pictures
    // over 4980 ms give 4980 / 249 = 20.00 ms.
    const double ms = std::chrono::duration<double, std::milli>(clock.last - clock.first).count() / (clock.pictures - 1);
    std::printf("trelcam: 1920x1080 H.264 decoded and scaled to 1280x720 BGR: %.2f ms per picture (%d pictures)\n", ms,
                clock.pictures);
    return 0;
}
