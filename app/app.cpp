#include "app/app.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "app/cache_cleaning.h"
#include "app/commands/scene_capture_context.h"
#include "app/main_loop.h"
#include "app/streamer_link.h"
#include "audio/audio_context.h"
#include "audio/audio_driver.h"
#include "audio/audio_output.h"
#include "base/app_folders.h"
#include "base/files.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/process_stats.h"
#include "base/registry.h"
#include "base/system_helpers.h"
#include "broadcast/chat/chat_client.h"
#include "broadcast/streamer.h"
#include "platform/audio/virtual_microphone.h"
#include "platform/sys/folders.h"
#include "platform/sys/process.h"
#include "platform/sys/resources.h"
#include "platform/sys/result_code.h"
#include "platform/ui/message_box.h"
#include "project/audio_routes.h"

namespace kestrava {

namespace {

std::atomic<CApp*> g_app{nullptr};
std::atomic<bool> g_quitSignalled{false};

// Names the running executable by its full path: a source build's kestrava is not on the PATH,
// and the user can paste the command as it stands.
std::string AudioDriverQuestion() {
    return "Kestrava Audio Mixer driver not found.\r\n\r\nYou can install it with \"" +
           platform::sys::ExecutablePath().string() +
           " /install\" (as root), then start Kestrava again.\r\n\r\nDo you want to continue without Kestrava "
           "Audio Mixer?";
}

// Runs a neighbour's step, logging what it throws under the given prefix; start-up goes on.
void Guarded(const std::function<void()>& step, const char* prefix, const char* unknown) {
    if (!step) return;
    try {
        step();
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("%s%s", prefix, e.Message());
    } catch (...) {
        g_logfile.PrintW("%s", unknown);
    }
}

constexpr uint32_t kStreamStarterStopMs = 2000;

std::string RunningVersionText() { return FileVersionText(GetFileVersion(nullptr)); }

}  // namespace

CApp::CApp(IAppView& view, AppServices services, platform::sys::IClock& clock)
    : project_(clock), view_(view), services_(std::move(services)), clock_(clock) {
    try {
        driverOutput_ = std::make_shared<CAudioOutput>("Kestrava");
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Error loading audio driver: %s", e.Message());
    }
    // What refers to a scene goes with it: a later scene's mixer may take its mixer's address,
    // and the recent-source pass must not reach its destroyed sources.
    project_.beforeSceneDeleted = [this](const CScene& scene) {
        ++scenesDeleted_;
        if (scene.audioContext) keptVolumes_.erase(scene.audioContext->getMixer());
        DropPendingRecentsOf(scene);
    };
    g_app = this;
    InitOutputFolders();
}

CApp::~CApp() {
    // The chat client's tips use the project and the overlay: no tip may arrive once they go.
    StopChatClient();
    StopStreamStarter();
    {
        CAutoLock lock(streamsLock_);
        if (streamer_) DestroyStreamer();
    }
    if (ownsInstance_) {
        GetAudioRoutes().Stop();
        GetAudioRoutes().SetDriverOutput(nullptr);
    }
    if (driverOutput_) {
        driverOutput_->Close();
        driverOutput_.reset();
    }
    DetachAllPreviewWindows();
    {
        CAutoLock lock(recentsLock_);
        project_.DeleteScenes();
    }
    project_.beforeSceneDeleted = nullptr;
    // The dialogs' private contexts go to the canvas thread with the scenes'.
    sourcePreviews_.clear();
    handoff_.DestroyOutput();
    if (services_.destroySplash) services_.destroySplash();
    // Only the running instance owns these: a second start that ends at once must not remove
    // the first one's id or overwrite its options.
    if (ownsInstance_) {
        ClearStaleProcessId();
        options_.Save();
    }
    options_.saveAtExit = false;
    view_.StopUiThread();
    // Held to the end, so a new instance cannot start while this one still writes its state.
    instance_.Close();
    g_app = nullptr;
}

CApp* CApp::Instance() { return g_app; }

void CApp::StopStreamStarter() {
    // Every wait of the starter ends on the stop or within its own bound, so it ends; it uses this
    // object, so it is never detached: an overrun is logged and waited out.
    streamStarter_.RequestStop();
    if (!starterIdle_.Wait(kStreamStarterStopMs))
        g_logfile.PrintW("Stream starter thread did not stop within %u ms", kStreamStarterStopMs);
    streamStarter_.Join(platform::sys::kInfinite);
}

void CApp::Quit() {
    CAutoLock lock(streamsLock_);
    WriteRegistryString(kRegLastProject, project_.GetPath());
    quit_.Set();
}

kestrava::CScene& CApp::ActiveScene() {
    kestrava::CScene* scene = project_.GetActiveScene();
    if (!scene) KV_THROW_AT("Tried to access non-existing scene index %d", project_.GetActiveSceneIndex());
    return *scene;
}

ISceneVideo* CApp::GetActiveVideoContext() { return ActiveScene().videoContext; }

vcapture::ICaptureContext* CApp::GetActiveCaptureContext() { return CaptureContextOf(ActiveScene().videoContext); }

acapture::CAudioContext* CApp::GetActiveAudioContext() { return ActiveScene().audioContext; }

int CApp::ConfirmSaveChanges() {
    KillAutosaveTimer();
    if (!project_.changed) return platform::ui::IDNO;
    if (options_.flags & CAppOptions::kAutosave) {
        project_.Save(false, std::nullopt);
        return platform::ui::IDYES;
    }
    const std::string question =
        "Project file \"" + project_.GetPath() + "\" was changed.\r\nDo you want to save changes?";
    const int answer = platform::ui::MessageBox(platform::ui::kNoWindow, question, "Kestrava",
                                                platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONQUESTION);
    if (answer == platform::ui::IDYES) project_.Save(false, std::nullopt);
    return answer;
}

void CApp::RequestQuitFromSignal() { g_quitSignalled = true; }

void CApp::InitOutputFolders() {
    // A stored value is the user's choice, an empty one included. A default is stored only with
    // its folder made, since nothing asks for the default again once a value is stored.
    for (const auto& [name, defaultFolder] : {std::pair{"snap_path", &DefaultSnapshotFolder},
                                              std::pair{"rec_path", &DefaultRecordingFolder}}) {
        std::string stored;
        if (options_.GetValue(name, stored)) continue;
        stored = defaultFolder();
        CreateOutputFolder(stored);
        options_.ValueRef(name) = stored;
    }
}

std::string CApp::OutputFolder(const char* name, std::string (*defaultFolder)()) {
    std::string folder;
    if (!options_.GetValue(name, folder)) folder = defaultFolder();
    CreateOutputFolder(folder);
    return folder;
}

std::string CApp::GetSnapshotFolder() { return OutputFolder("snap_path", &DefaultSnapshotFolder); }

std::string CApp::GetRecordingFolder() { return OutputFolder("rec_path", &DefaultRecordingFolder); }

void CApp::AcquireInstance() {
    if (!instance_.Open(kInstanceMutexName)) throw CKVExcept("Couldn't create app mutex.");
    if (!instance_.TryLock()) {
        instance_.Close();
        throw CKVExcept("Kestrava is already running.");
    }
    ownsInstance_ = true;
}

void CApp::CheckAudioDriver() {
    const uint32_t answer = acapture::CAudioDriver::Instance().query();
    if (answer == platform::audio::VirtualMicrophone::kProbeAnswer) return;
    g_logfile.PrintW("Failed to open audio driver, error 0x%08X", platform::sys::ResultFromErrno(ENOENT));
    const int reply = platform::ui::MessageBox(platform::ui::kNoWindow, AudioDriverQuestion(), "Kestrava",
                                               platform::ui::MB_YESNO | platform::ui::MB_ICONQUESTION);
    if (reply != platform::ui::IDYES) throw CKVExcept("Kestrava Audio Mixer driver not found.");
}

void CApp::ReplaceStaleInstance() {
    const pid_t self = platform::sys::CurrentProcessId();
    if (const auto stored = ReadRegistryDword(kRegProcessId)) {
        const pid_t pid = static_cast<pid_t>(*stored);
        // A crashed run's id may meanwhile belong to any process, this one included: only a
        // running copy of this very executable is ended.
        if (pid > 0 && pid != self) {
            const std::filesystem::path image = platform::sys::ImagePathOf(pid);
            if (!image.empty() && image == platform::sys::ExecutablePath()) {
                platform::sys::KillProcess(pid);
                DeleteRegistryValue(kRegProcessId);
            }
        }
    }
    WriteRegistryDword(kRegProcessId, static_cast<uint32_t>(self));
}

void CApp::InitializeResources() {
    g_logfile.PrintW("Initializing resources");
    const std::string dataFolder = GetUserDataFolder();
    if (platform::sys::FindResource("LOADING_GIF", "GIF").empty()) {
        g_logfile.PrintW("No \"LOADING_GIF\" resource: \"loading.gif\" not written");
    } else {
        g_logfile.PrintW("Saving \"loading.gif\" resource to file");
        if (dataFolder.empty() ||
            !SaveResourceToFile("LOADING_GIF", "GIF", std::filesystem::path(dataFolder) / "loading.gif"))
            g_logfile.PrintW("Error saving \"loading.gif\"");
    }
    g_logfile.PrintW("Resources initialized");
}

void CApp::SetupWorkspaceUnlessShift() {
    if (services_.isShiftHeld && services_.isShiftHeld()) return;
    if (services_.setupWorkspace) services_.setupWorkspace();
}

int CApp::Run() {
    AcquireInstance();
    // Mixed blocks reach the driver output and the broadcaster only while this instance runs. The
    // routes are the process's, not a scene's: every scene's mixer writes to the driver output,
    // the scenes of a project opened or restored later and new scenes included.
    GetAudioRoutes().SetDriverOutput(driverOutput_);
    GetAudioRoutes().Start(platform::sys::MonotonicNs());
    CheckAudioDriver();
    if (services_.showSplash) services_.showSplash();
    CleanCacheFiles(RunningVersionText());
    g_logfile.PrintW("Starting UI");
    ReplaceStaleInstance();
    // The toolkit needs no separate initialisation here; the lines keep the log's shape.
    g_logfile.PrintW("Initializing common controls");
    g_logfile.PrintW("Common controls inited");
    Guarded(services_.loadPlugins, "Error loading plugins: ", "Unknown error while loading plugins");
    InitializeResources();
    SetupWorkspaceUnlessShift();
    if (services_.updateChatClient) services_.updateChatClient();
    // The main window is built on the UI thread while this one goes on, and asks the core as it is
    // built: the handlers are there first, so no request of the new window is answered 0 and no
    // action (a quit included, hence the reset before) is lost.
    quit_.Reset();
    view_.SetActionHandler(&CApp::OnAction, this);
    view_.SetCommandHandler(&CApp::OnCommand, this);
    if (!view_.StartUiThread()) {
        view_.SetActionHandler(nullptr, nullptr);
        view_.SetCommandHandler(nullptr, nullptr);
        return 0;
    }
    if (services_.sendAnalytics) services_.sendAnalytics("session", "start", RunningVersionText());

    if (services_.destroySplash) services_.destroySplash();
    g_logfile.PrintW("Kestrava started");
    if (services_.afterStart) services_.afterStart();
    GetCpuLoad(false);
    RunMainLoop();
    ShutDown();
    return 0;
}

void CApp::WriteStreamStatistics(int64_t now) {
    CAutoLock lock(streamsLock_);
    diagnostics_.WriteStreamStatistics(now, streams_.get());
}

void CApp::RunMainLoop() {
    MainLoopTasks tasks;
    tasks.initChatNotifier = services_.initChatNotifier;
    tasks.hasBroadcaster = [this] {
        CAutoLock lock(streamsLock_);
        return streams_ != nullptr;
    };
    tasks.checkForUpdate = services_.checkForUpdate;
    if (services_.sendAnalytics) tasks.sendPing = [this] { services_.sendAnalytics("session", "ping", ""); };
    tasks.sendQueuedAnalytics = services_.sendQueuedAnalytics;
    tasks.updateRecentThumbnails = services_.updateRecentThumbnails;
    tasks.writeMemoryReport = [this](int64_t now) { diagnostics_.WriteMemoryReport(now); };
    tasks.writeStreamStatistics = [this](int64_t now) { WriteStreamStatistics(now); };

    CMainLoop loop(clock_, std::move(tasks));
    loop.Start();
    loop.Run(quit_, [this] {
        if (!g_quitSignalled.exchange(false)) return;
        if (project_.changed && (options_.flags & CAppOptions::kAutosave)) project_.Save(false, std::nullopt);
        // The main window hides and sends ACTION_QUIT, as its close does after the questions.
        if (!view_.QuitFromSignal()) Quit();
    });
}

void CApp::ShutDown() {
    Guarded(services_.releasePlugins, "Error releasing plugins: ", "Unknown error while releasing plugins");
    if (services_.sendAnalytics) services_.sendAnalytics("session", "normalExit", "");
    view_.SetActionHandler(nullptr, nullptr);
    view_.SetCommandHandler(nullptr, nullptr);
    // A call the user interface took a handler for just before is still allowed to finish before
    // shutting down goes on. Intended: keep it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (services_.stopAnalytics) services_.stopAnalytics();
}

CKestrava::~CKestrava() = default;

}  // namespace kestrava
