#pragma once
// The rule the in-place name editors share (the project's name, a scene's name): the field's
// text, cut to 1023 characters, becomes the name when it is not empty and differs; an empty
// field gets the current name back, a longer text is shown cut. A real rename tells the core
// the project changed, so it is saved. UI thread only.
#include <string>

#include "view/window.h"

namespace ui {

// Takes the edit's text as `name` under that rule; true when the name changed.
bool CommitEditedName(WindowHandle edit, std::string& name);

}  // namespace ui
