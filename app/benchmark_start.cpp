/*
 * Two atomic flags steer the whole benchmark start. The live-only flag is read when a camera is
 * looked up and again when the outputs start, so both flags have to be set before either happens.
 * Requests to the application go through its static dispatcher on the GUI thread, while the
 * calling thread only waits and polls between them.
 */
#include "app/benchmark_start.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/app.h"
#include "base/logfile.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "platform/ui/gui_thread.h"
#include "platform/vcam/virtual_camera.h"
#include "platform/vcam/virtual_camera_formats.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

std::atomic<bool> g_wanted{false};
std::atomic<bool> g_liveOnly{false};

class DiscardingCamera final : public platform::vcam::ControlValueCamera {
public:
    explicit DiscardingCamera(bool read) : read_(read) {}
    bool GetOpenedFormats(uint32_t& mask) override {
        // The mask holds the one bit of the 1280x720 row, or 0 when nobody reads, which tells the
        // caller that no format is open.
        mask = read_ ? platform::vcam::VirtualCameraFormats[platform::vcam::FormatRowOfSize(1280, 720)].bit : 0;
        return true;
    }
    // Reports success without touching the pixels, so the caller sees each frame as delivered.
    bool SetFrame(uint32_t, const uint8_t*, size_t) override { return true; }

private:
    const bool read_;
};

class DiscardingCameraDriver final : public platform::vcam::IVirtualCameraDriver {
public:
    std::shared_ptr<platform::vcam::IVirtualCamera> FindByName(const std::string& name) override {
        if (name != platform::vcam::kDriverName) return nullptr;
        // The reader state is fixed here for the camera's lifetime; a later change of the flag
        // reaches only cameras looked up afterwards.
        return std::make_shared<DiscardingCamera>(!g_liveOnly);
    }
};

// Scene sources do not come back from the project file yet: an empty active scene gets the
// whole screen, through the dispatcher as the add-source menu would add it.
void AddScreenUnlessSceneHasSources(CApp& app) {
    vcapture::ICaptureContext* context = app.GetActiveCaptureContext();
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    // Without an active context there is nothing to add to, and a scene that already has sources
    // stays as it is.
    if (!sources || sources->size() > 0) return;
    SourceDesc screen;
    screen.kind = kSourceMonitor;
    screen.name = "Monitor";
    CApp::OnAction(ACTION_ADD_MONITOR, &app, &screen);
}

}  // namespace

void SetBenchmarkStart(bool wanted, bool liveOnly) {
    g_wanted = wanted;
    g_liveOnly = liveOnly;
}

bool BenchmarkStartWanted() { return g_wanted; }

void InstallBenchmarkCamera() { platform::vcam::SetDriver(std::make_shared<DiscardingCameraDriver>()); }

void StartBenchmarkOutputs() {
    CApp* app = CApp::Instance();
    if (!app) return;
    const bool recording = !g_liveOnly;
    g_logfile.PrintW(recording ? "Benchmark start: channels and recording" : "Benchmark start: channels");
    // The handlers belong to the user interface's thread, as when the buttons are pressed.
    const auto onUi = [](const std::function<void()>& fn) { return platform::ui::RunOnGuiThread(fn); };
    // The screen is added before the channels start, in one GUI-thread call, so the streams begin
    // with a picture in the scene.
    if (!onUi([app] {
            AddScreenUnlessSceneHasSources(*app);
            CApp::OnAction(ACTION_START_STREAMS, app, nullptr);
        }))
        return;
    if (!recording) return;
    // Then the recording joins the broadcaster the starter has made.
    uint8_t starting = 1;
    // Starting from 1 forces at least one query. The loop then asks about every 20 ms until the
    // answer is 0 or 10 s have passed; after a timeout the recording is still requested.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (starting && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!onUi([app, &starting] { CApp::OnAction(ACTION_IS_STARTING_STREAMS, app, &starting); })) return;
    }
    onUi([app] {
        int32_t start = 1;
        CApp::OnCommand(CMD_SET_RECORDING, app, &start);
    });
}

}  // namespace kestrava
