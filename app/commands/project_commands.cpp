// When user edits count as changes, when the project is saved, and how a failed save reaches
// the user. Everything here runs on the UI thread; the autosave timer is delivered there too.
#include <string>

#include "app/app.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_timers.h"

namespace kestrava {

namespace {

// Logs "<what> "<path>"" with the reason and shows it in an error box.
void ReportProjectError(const char* what, const std::string& path, const std::string& reason) {
    const std::string text = what + ("\"" + path + "\"\r\n\r\n") + reason;
    g_logfile.PrintW("%s", text.c_str());
    platform::ui::MessageBox(platform::ui::kNoWindow, text, "Kestrava", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

}  // namespace

void CApp::KillAutosaveTimer() {
    if (autosaveTimer_ == 0) return;
    platform::ui::GetUiTimers().Kill(autosaveTimer_);
    autosaveTimer_ = 0;
}

void CApp::OnProjectChanged(bool deferred) {
    KillAutosaveTimer();
    if (!deferred) {
        project_.Save(false, std::nullopt);
        return;
    }
    // A change within the quiet time after a load or save is the load's own rebuild, not an edit.
    if (project_.MarkChanged(options_.flags & CAppOptions::kAutosave))
        autosaveTimer_ = platform::ui::GetUiTimers().Set(CProject::kChangeQuietMs, &CApp::AutosaveTimerProc);
}

void CApp::AutosaveTimerProc() {
    CApp* app = Instance();
    if (!app) return;
    app->KillAutosaveTimer();
    app->project_.Save(true, std::nullopt);
}

void CApp::SaveProjectAs(const std::string& path) {
    try {
        project_.SaveAs(path);
    } catch (const CKVExcept& e) {
        ReportProjectError("Error saving file ", path, e.Message());
    }
    view_.NotifyProjectChanged();
}

void CApp::OpenProject(const std::string& path) {
    if (path == project_.GetPath()) return;
    try {
        try {
            if (ConfirmSaveChanges() == platform::ui::IDCANCEL) return;
        } catch (const CKVExcept& e) {
            ReportProjectError("Error saving project to file ", project_.GetPath(), e.Message());
        }
        const uint64_t deletedBefore = scenesDeleted_;
        try {
            // A refused file is named once, here; afterwards Save asks for a file.
            if (!project_.Load(path) && !project_.refusal.empty())
                ReportProjectError("Error loading project from file ", path, project_.refusal);
        } catch (const CKVExcept& e) {
            // The load reset the project; the reset one is rebuilt below.
            ReportProjectError("Error loading project from file ", path, e.Message());
        }
        // A file that was not taken (missing, or no project) leaves the scenes as they were, with
        // their sources and renderers: rebuilding them would double both.
        if (scenesDeleted_ != deletedBefore) {
            RestoreSceneSources();
            // Also when no scene is marked active: a project without an active scene would mix
            // no sound, and recordings follow the sound's clock.
            project_.ActivateScene(FirstActiveScene());
        }
        view_.NotifyProjectChanged();
    } catch (const CKVExcept& e) {
        ReportProjectError("Error opening file ", path, e.Message());
    }
}

}  // namespace kestrava
