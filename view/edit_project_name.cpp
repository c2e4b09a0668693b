/*
 * Edits the project's name in place. shown_ remembers the text last put into or kept in the field,
 * and Commit passes only a text that differs from it to CommitEditedName. Enter commits and then
 * drops the focus, which runs Commit again through OnKillFocus; after a finished commit the second
 * finds nothing new.
 */
#include "view/edit_project_name.h"

#include "platform/ui/control_messages.h"
#include "project/project.h"
#include "view/edit.h"
#include "view/edited_name.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr uint32_t kCmdGetProject = 1;  // the core's CMD_GET_PROJECT
constexpr uint32_t kEnterChar = 13;
constexpr uint32_t kEscapeChar = 27;
}  // namespace

CProject* GetCoreProject() {
    CProject* project = nullptr;
    if (g_view) g_view->DoCommand(kCmdGetProject, &project);
    return project;
}

CEditProjectName::CEditProjectName() = default;

CEditProjectName::~CEditProjectName() = default;

void CEditProjectName::ShowName(const std::string& name) {
    shown_ = name;
    pui::SetWindowText(window_, name);
}

bool CEditProjectName::ShowsGivenName() const { return pui::GetWindowText(window_) == shown_; }

void CEditProjectName::Commit(WindowHandle window) {
    // Leaving the field untouched renames nothing, whatever it shows.
    if (pui::GetWindowText(window) == shown_) return;
    CProject* project = GetCoreProject();
    if (!project) return;
    CommitEditedName(window, project->name);
    // Read back from the field because the commit may have cut the text or restored the old name;
    // 1100 typed characters leave 1023 here.
    shown_ = pui::GetWindowText(window);
}

void CEditProjectName::OnChar(WindowHandle window, uint32_t character, int) {
    if (character != kEnterChar && character != kEscapeChar) return;
    if (character == kEnterChar) {
        Commit(window);
    } else if (CProject* project = GetCoreProject()) {
        // Also resets shown_, so the focus loss below finds no difference and does not commit the
        // abandoned text.
        ShowName(project->name);
    }
    CollapseEditSelection(window);
    pui::SetFocus(pui::kNoWindow);
    callDefault_ = false;
}

void CEditProjectName::OnKillFocus(WindowHandle window, WindowHandle) {
    Commit(window);
    CollapseEditSelection(window);
}

}  // namespace ui
