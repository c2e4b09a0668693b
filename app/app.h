#pragma once
// The application object: one per process. It owns the project, the options, the driver audio
// output and the link to the user interface; Run performs the start-up, runs the main loop on
// the process's first thread until the quit event is set, and shuts the core down; the
// destructor finishes the shut-down.
#include <atomic>
#include <memory>

#include "app/app_services.h"
#include "app/app_view.h"
#include "app/core/auto_lock.h"
#include "app/diagnostics.h"
#include "app/frame_handoff.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/sys/named_mutex.h"
#include "project/app_options.h"
#include "project/project.h"

class CAudioOutput;

namespace kestrava {

inline constexpr char kInstanceMutexName[] = "__KESTRAVA_APP_RUNNING_INSTANCE__";

class CApp {
public:
    CApp(IAppView& view, AppServices services = {},
         platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    virtual ~CApp();
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // Start-up, main loop, first half of the shut-down; 0 when it returns normally. Start-up
    // failures are thrown as CKVExcept.
    int Run();
    // Stores the project's path as "Last Project" and ends the main loop at its next step; safe
    // from any thread.
    void Quit();
    // Asks the main loop to quit on a quit signal (only an atomic store; any thread). Nobody is there to
    // answer a question: the main loop saves a changed project only when "autosave" is on, then
    // quits; a second signal changes nothing.
    static void RequestQuitFromSignal();

    // The active scene's contexts; throw CKVExcept (with file and line) when the active index
    // names no scene.
    ISceneVideo* GetActiveVideoContext();
    acapture::CAudioContext* GetActiveAudioContext();

    // Before the project is replaced or the program ends: IDNO when nothing changed; with
    // "autosave" on, saves without asking (IDYES); else asks and saves on IDYES. Returns the
    // answer (IDYES, IDNO or IDCANCEL).
    int ConfirmSaveChanges();

    // The memory renderers' frame callback (canvas thread); does nothing unless this object
    // holds the instance mutex.
    void OnFrame(const vcapture::FrameReadyInfo& frame);
    // Milliseconds since the broadcaster's start stamp, for the audio blocks (mixer threads).
    int64_t GetTimeMs() { return handoff_.GetTimeMs(); }
    FrameHandoff& Handoff() { return handoff_; }

    // The folders snapshots and recordings are written to: the stored "snap_path" / "rec_path" as
    // it stands (an empty one included), else the default. A named folder that is missing is
    // created, so the first snapshot or recording is not lost (a failure is logged once).
    std::string GetSnapshotFolder();
    std::string GetRecordingFolder();

    CProject& Project() { return project_; }
    CAppOptions& Options() { return options_; }
    bool OwnsInstance() const { return ownsInstance_; }

    // The one application object, null outside its lifetime.
    static CApp* Instance();

    // The view's handlers; the dispatch of every other code joins with the action table.
    static int64_t OnAction(uint32_t code, void* context, void* record);
    static int64_t OnCommand(uint32_t code, void* context, void* record);

private:
    kestrava::CScene& ActiveScene();
    void InitOutputFolders();
    std::string OutputFolder(const char* name, std::string (*defaultFolder)());
    void UpdateChatClient();
    void AcquireInstance();
    void CheckAudioDriver();
    void ReplaceStaleInstance();
    void InitializeResources();
    void SetupWorkspaceUnlessShift();
    void RunMainLoop();
    void ShutDown();
    void WriteStreamStatistics(int64_t now);

    platform::sys::NamedMutex instance_;
    bool ownsInstance_ = false;
    platform::sys::Event quit_{true, false};
    CProject project_;
    IAppView& view_;
    std::unique_ptr<CAudioOutput> driverOutput_;
    CAppOptions options_;
    AppServices services_;
    platform::sys::IClock& clock_;
    FrameHandoff handoff_{clock_};
    CDiagnostics diagnostics_;
    IStreamStatsSource* streams_ = nullptr;  // the broadcaster, while one exists
    CriticalSection streamsLock_;
    CriticalSection recentsLock_;
};

// The program's concrete application object.
class CKestrava final : public CApp {
public:
    using CApp::CApp;
    ~CKestrava() override;
};

}  // namespace kestrava
