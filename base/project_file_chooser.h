#pragma once
// The choosers of project files, the same wherever the user is asked for one: the top bar's
// "Open..." and "Save As...", and the save question of a project that has no file.
#include <string>
#include <vector>

#include "platform/ui/choosers.h"

inline std::vector<platform::ui::FileFilter> ProjectFileFilters() {
    return {{"Kestrava Project Files", "*.xml;"}, {"All Files", "*.*"}};
}

// "Save project as..." over `owner`, proposing `name` (the project's name).
inline platform::ui::FileChooserRequest ProjectSaveRequest(platform::ui::WindowHandle owner, const std::string& name) {
    platform::ui::FileChooserRequest request;
    request.owner = owner;
    request.title = "Save project as...";
    request.filters = ProjectFileFilters();
    request.initialPath = name;
    request.defaultExtension = "xml";
    return request;
}
