#pragma once
// The application object as the command tests drive it: a fresh home, a fake sound server, real
// compositor contexts for its scenes, a clock and UI timers that move only when told, scripted
// message boxes, a recording broadcaster, and a ui::CView with the object's two handlers
// registered, so every request goes the user interface's way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <deque>
#include <mutex>
#include <optional>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "base/logfile.h"
#include "broadcast/ff_streamer.h"
#include "broadcast/streamer.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/fake_backend.h"
#include "platform/sys/clock.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "platform/ui/ui_timers.h"
#include "project/scene_video.h"
#include "tests/app/app_test_home.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/video_context.h"
#include "view/view.h"

namespace kvtest {

// A main window that keeps what the core posts to it, from any thread, until the test takes it.
class NullAppView final : public kestrava::IAppView {
public:
    struct Posted {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        std::shared_ptr<platform::ui::Payload> payload;
    };

    bool StartUiThread() override { return true; }
    void StopUiThread() override {}
    void SetActionHandler(kestrava::ViewHandler, void*) override {}
    void SetCommandHandler(kestrava::ViewHandler, void*) override {}
    void NotifyProjectChanged() override { ++projectNotices; }
    bool PostToMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::ui::Payload payload) override {
        if (!hasMainWindow) return false;
        std::lock_guard<std::mutex> guard(lock_);
        posted_.push_back({message, wParam, lParam, std::make_shared<platform::ui::Payload>(std::move(payload))});
        return true;
    }
    // Everything posted since the last call, oldest first.
    std::vector<Posted> Take() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Posted> taken(posted_.begin(), posted_.end());
        posted_.clear();
        return taken;
    }

    platform::ui::WindowHandle MainWindowHandle() override { return hasMainWindow ? mainWindow : platform::ui::kNoWindow; }
    std::optional<SizeI> ScenePreviewSize() override {
        if (!hasMainWindow) return std::nullopt;
        return previewSize;
    }

    int projectNotices = 0;
    std::atomic<bool> hasMainWindow{true};
    platform::ui::WindowHandle mainWindow = 0x51;  // no window of the GUI thread's
    SizeI previewSize{640, 360};                   // the scene preview, read on the UI thread

private:
    std::mutex lock_;
    std::deque<Posted> posted_;
};

// UI timers on the manual clock: Advance moves the clock and fires each timer when it is due,
// in time order, as the GUI thread's loop would.
class FakeUiTimers final : public platform::ui::IUiTimers {
public:
    explicit FakeUiTimers(platform::sys::ManualClock& clock) : clock_(clock) { platform::ui::SetUiTimers(this); }
    ~FakeUiTimers() override { platform::ui::SetUiTimers(nullptr); }

    uintptr_t Set(uint32_t intervalMs, std::function<void()> callback) override {
        const uintptr_t id = nextId_++;
        timers_[id] = {NowMs() + intervalMs, intervalMs, std::move(callback)};
        ++sets;
        return id;
    }
    bool Kill(uintptr_t id) override { return timers_.erase(id) > 0; }

    void Advance(int64_t ms) {
        const int64_t end = NowMs() + ms;
        for (;;) {
            auto due = std::min_element(timers_.begin(), timers_.end(),
                                        [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (due == timers_.end() || due->second.due > end) break;
            clock_.SetNs(due->second.due * 1000000);
            const uintptr_t id = due->first;
            due->second.due += due->second.interval;
            fired.push_back(NowMs());
            std::function<void()> callback = due->second.callback;
            callback();
            (void)id;
        }
        clock_.SetNs(end * 1000000);
    }
    size_t Pending() const { return timers_.size(); }

    int sets = 0;
    std::vector<int64_t> fired;  // clock times in ms

private:
    struct Timer {
        int64_t due;
        uint32_t interval;
        std::function<void()> callback;
    };
    int64_t NowMs() const { return clock_.Ns() / 1000000; }

    platform::sys::ManualClock& clock_;
    uintptr_t nextId_ = 1;
    std::map<uintptr_t, Timer> timers_;
};

// A broadcaster that records what the core asks of it; states and flags per stream index.
class RecordingStreamer final : public bcast::IStreamer {
public:
    bool SetFormat(const StreamFormat&, const StreamSettings*) override { return true; }
    void SetStatusCallback(bcast::StreamStatusCallback, void*) override {}
    void SetUserValue(int32_t) override {}
    void SetVideoFrame(const uint8_t*, size_t, int64_t) override {}
    int PushAudio(const uint8_t*, size_t, int64_t) override { return 0; }
    int32_t AddStream(const StreamSettings&, uint32_t) override { return 0; }
    bool StartStream(int32_t index) override {
        calls.push_back("start " + std::to_string(index));
        return startResult;
    }
    bool StopStream(int32_t index, bool remove) override {
        calls.push_back("stop " + std::to_string(index) + (remove ? " remove" : " keep"));
        return true;
    }
    bool PauseStream(int32_t) override { return true; }
    bool ResumeStream(int32_t) override { return true; }
    bool StartAllStreams() override { return true; }
    bool StopAllStreams() override {
        calls.push_back("stop all");
        return true;
    }
    int32_t GetStreamCount() const override { return static_cast<int32_t>(states.size()); }
    int32_t GetStreamId(int32_t, StreamSettings*) const override { return 0; }
    bool GetStreamStats(int32_t, StreamStats&) override { return false; }
    void SetStreamState(int32_t index, int32_t state, const char* text) override {
        calls.push_back("state " + std::to_string(index) + " " + std::to_string(state) + (text ? " text" : ""));
    }
    int32_t GetStreamState(int32_t index, char* buffer, size_t length) const override {
        if (index < 0 || static_cast<size_t>(index) >= states.size()) return 0;
        if (buffer && length) {
            const std::string text = statusText.empty() ? "status " + std::to_string(index) : statusText;
            const size_t n = std::min(text.size(), length - 1);
            text.copy(buffer, n);
            buffer[n] = '\0';
        }
        return states[static_cast<size_t>(index)];
    }
    uint32_t GetStreamFlags(int32_t index) const override {
        return index >= 0 && static_cast<size_t>(index) < flags.size() ? flags[static_cast<size_t>(index)] : 0;
    }
    bool IsAnyStreamActive() const override { return anyActive; }
    bool StartFileRecorder(const StreamSettings& settings) override {
        recorderStarts.push_back(settings);
        recording = true;
        return true;
    }
    bool StopFileRecorder() override {
        calls.push_back("stop recorder");
        recording = false;
        return true;
    }
    bool IsRecording() const override { return recording; }
    bool IsReady() const override { return true; }
    bool IsAutoRestart(int32_t) const override { return false; }
    bool GetUserFlag() const override { return false; }
    void SetRestreamMode(bool) override {}
    int GetOutputCount() const override { return 0; }

    std::vector<int32_t> states;
    std::string statusText;  // every stream's text when set, else "status <index>"
    std::vector<uint32_t> flags;
    bool anyActive = true;
    bool startResult = true;
    bool recording = false;
    std::vector<StreamSettings> recorderStarts;
    std::vector<std::string> calls;
};

// Services whose broadcaster is the real one pacing on the real clock. Its pacing thread sleeps on
// its clock between passes, and each sleep moves a manual clock on at once: given the fixture's
// clock, that thread would run the test's time forward on its own while Advance sets it back.
inline kestrava::AppServices RealClockStreamerServices() {
    kestrava::AppServices services;
    services.createStreamer = [](const bcast::StreamerSetup& setup) -> std::shared_ptr<bcast::IStreamer> {
        bcast::StreamerSetup real = setup;
        real.clock = &platform::sys::SystemClock::Instance();
        return std::make_shared<bcast::CFFStreamer>(real);
    };
    return services;
}

// Stops the GUI thread the command tests dispatch on before the program ends.
struct DispatchThreadEnvironment : ::testing::Environment {
    void TearDown() override { EXPECT_TRUE(platform::ui::StopGuiThread(5000)); }
};
inline ::testing::Environment* const kDispatchThreadEnvironment =
    ::testing::AddGlobalTestEnvironment(new DispatchThreadEnvironment);

// Starts the GUI thread unless it runs, drawing off-screen since the tests' X servers come and go.
// It installs its own preview sink provider: a test with a provider of its own starts it first.
inline void StartDispatchThread() {
    if (platform::ui::IsGuiThreadRunning()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EXPECT_TRUE(platform::ui::StartGuiThread());
}

// Runs a request on the GUI thread, where the program dispatches every action and command, and
// answers its result.
template <class Request>
int64_t OnDispatchThread(Request request) {
    if (platform::ui::IsGuiThread()) return request();
    StartDispatchThread();
    int64_t result = 0;
    EXPECT_TRUE(platform::ui::RunOnGuiThread([&] { result = request(); }, 60000));
    return result;
}

struct AppFixture : ::testing::Test {
    explicit AppFixture(kestrava::AppServices services = {}) {
        platform::audio::SetBackend(audio);
        kestrava::InstallSceneCaptureContexts();
        app = std::make_unique<kestrava::CKestrava>(appView, std::move(services), clock);
        view.SetActionHandler(&kestrava::CApp::OnAction, app.get());
        view.SetCommandHandler(&kestrava::CApp::OnCommand, app.get());
        // Long after the project's last load or save: every change counts.
        clock.AdvanceMs(100000);
        Project().lastSaveTime = 0;
        Project().changed = false;
    }
    ~AppFixture() override {
        view.SetActionHandler(nullptr, nullptr);
        view.SetCommandHandler(nullptr, nullptr);
        app.reset();
        kestrava::SetSceneVideoFactory(nullptr);
        platform::audio::SetBackend(nullptr);
    }

    CProject& Project() { return app->Project(); }
    vcapture::ICaptureContext& ActiveContext() { return *app->GetActiveCaptureContext(); }
    vcapture::CMMFCanvas& Canvas() { return *ActiveContext().getCanvas(); }
    int64_t Action(uint32_t code, void* record) {
        return OnDispatchThread([&] { return view.DoAction(code, record); });
    }
    int64_t Command(uint32_t code, void* record) {
        return OnDispatchThread([&] { return view.DoCommand(code, record); });
    }
    void Autosave(bool on) {
        if (on)
            app->Options().flags |= CAppOptions::kAutosave;
        else
            app->Options().flags &= ~static_cast<uint32_t>(CAppOptions::kAutosave);
    }

    AppTestHome home;
    std::shared_ptr<platform::audio::FakeAudioBackend> audio = std::make_shared<platform::audio::FakeAudioBackend>();
    platform::sys::ManualClock clock{0};
    FakeUiTimers timers{clock};
    platform::ui::ScriptedMessageBox boxes;
    NullAppView appView;
    ui::CView view;
    std::unique_ptr<kestrava::CApp> app;
};

}  // namespace kvtest
