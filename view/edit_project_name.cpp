#include "view/edit_project_name.h"

#include "platform/ui/control_messages.h"
#include "project/project.h"
#include "view/edit.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr uint32_t kCmdGetProject = 1;       // the core's CMD_GET_PROJECT
constexpr uint32_t kCmdProjectChanged = 4;   // the core's CMD_PROJECT_CHANGED
constexpr size_t kMaxNameCharacters = 1023;
constexpr uint32_t kEnterChar = 13;
constexpr uint32_t kEscapeChar = 27;

// The first `count` characters (code points) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && characters++ == count) return text.substr(0, i);
    }
    return text;
}
}  // namespace

CProject* GetCoreProject() {
    CProject* project = nullptr;
    if (g_view) g_view->DoCommand(kCmdGetProject, &project);
    return project;
}

CEditProjectName::CEditProjectName() = default;

CEditProjectName::~CEditProjectName() = default;

void CEditProjectName::Commit(WindowHandle window) {
    const std::string text = FirstCharacters(pui::GetWindowText(window), kMaxNameCharacters);
    CProject* project = GetCoreProject();
    if (!project) return;
    if (text.empty()) {
        pui::SetWindowText(window, project->name);
    } else if (text != project->name) {
        project->name = text;
        // Unmarked, a rename would be lost at exit.
        g_view->DoCommand(kCmdProjectChanged, nullptr);
    }
}

void CEditProjectName::OnChar(WindowHandle window, uint32_t character, int) {
    if (character != kEnterChar && character != kEscapeChar) return;
    if (character == kEnterChar) {
        Commit(window);
    } else if (CProject* project = GetCoreProject()) {
        pui::SetWindowText(window, project->name);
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
