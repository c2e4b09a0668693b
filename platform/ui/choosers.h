#pragma once
// The choosers the user picks files, folders and colours with: Qt's own (non-native) dialogs,
// shown modally on the GUI thread over the owner window. Callers use the installed chooser, so
// tests put ScriptedChoosers (scripted_choosers.h) in its place. Any thread: other threads wait
// while the GUI thread shows the dialog. Once the program is asked to quit (CancelAllQuestions)
// every chooser answers as cancelled, and open ones close.
//
//   platform::ui::FileChooserRequest request;
//   request.title = "Open a project";
//   request.filters = {{"Kestrava Project Files", "*.xml;"}, {"All Files", "*.*"}};
//   std::vector<std::string> paths = platform::ui::GetChoosers().OpenFiles(request);  // empty: cancelled
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"

namespace platform::ui {

// One row of a chooser's type list: a name and its patterns separated by ';' ("*.jpg;*.png").
// The chooser shows it as "Image files (*.jpg *.png)"; "*.*" means every file, as "*". Patterns
// match names without regard to case.
struct FileFilter {
    std::string name;
    std::string patterns;
    bool operator==(const FileFilter&) const = default;
};

struct FileChooserRequest {
    WindowHandle owner = kNoWindow;
    std::string title;
    std::vector<FileFilter> filters;
    std::string initialFolder;     // the folder the chooser opens in; empty: the working folder
    std::string initialPath;       // a file name or path shown first; may be empty
    std::string defaultExtension;  // without the dot; added to a typed name that has none
    bool many = false;             // OpenFiles: more than one file may be chosen
    bool operator==(const FileChooserRequest&) const = default;
};

// Both OpenFiles and SaveFile return UTF-8 paths exactly as chosen.
class IChoosers {
public:
    virtual ~IChoosers() = default;
    // Existing files only; empty when cancelled.
    virtual std::vector<std::string> OpenFiles(const FileChooserRequest& request) = 0;
    // A file to write; choosing an existing file asks whether to replace it first. Empty when
    // cancelled.
    virtual std::string SaveFile(const FileChooserRequest& request) = 0;
    // An existing folder; empty when cancelled.
    virtual std::string PickFolder(WindowHandle owner, const std::string& title, const std::string& initialFolder) = 0;
    // A colour 0x00BBGGRR starting from `initial`; nothing when cancelled. The 16 custom
    // colours the user keeps in the chooser are shared by every chooser of the process. The
    // chooser opens at the owner's bottom-left corner.
    virtual std::optional<uint32_t> PickColor(WindowHandle owner, uint32_t initial) = 0;
};

// The Qt choosers unless another was installed.
IChoosers& GetChoosers();
// Installs a replacement; null restores the Qt one. The caller keeps it alive while installed.
void SetChoosers(IChoosers* choosers);

}  // namespace platform::ui
