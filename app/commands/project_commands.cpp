// When user edits count as changes, when the project is saved, and how a failed save reaches
// the user. Everything here runs on the UI thread; the autosave timer is delivered there too.
#include <string>

#include "app/app.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_timers.h"

namespace kestrava {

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
        const std::string text = "Error saving file \"" + path + "\"\r\n\r\n" + e.Message();
        g_logfile.PrintW("%s", text.c_str());
        platform::ui::MessageBox(platform::ui::kNoWindow, text, "Kestrava",
                                 platform::ui::MB_OK | platform::ui::MB_ICONERROR);
    }
    view_.NotifyProjectChanged();
}

}  // namespace kestrava
