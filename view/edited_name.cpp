#include "view/edited_name.h"

#include "base/text.h"
#include "view/view.h"

namespace ui {

namespace {
constexpr uint32_t kCmdProjectChanged = 4;  // the core's CMD_PROJECT_CHANGED
constexpr size_t kMaxNameCharacters = 1023;
}  // namespace

bool CommitEditedName(WindowHandle edit, std::string& name) {
    const std::string typed = platform::ui::GetWindowText(edit);
    std::string text = typed;
    text::TruncateCodePoints(text, kMaxNameCharacters);
    // The field shows the name as kept: the old one for an empty text, the cut one for a long one.
    if (text.empty() || text != typed) platform::ui::SetWindowText(edit, text.empty() ? name : text);
    if (text.empty() || text == name) return false;
    name = text;
    // Unmarked, a rename would be lost at exit.
    if (g_view) g_view->DoCommand(kCmdProjectChanged, nullptr);
    return true;
}

}  // namespace ui
