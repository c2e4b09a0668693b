/*
 * Asks the user for image, video and look-up table files through the installed chooser and hands
 * the answer back in the caller's record, list or return value. Request gathers the owner window,
 * the filters and the start folder in one place, and an empty answer from the chooser counts as
 * nothing chosen. The caller's data is written only after a non-empty answer.
 */
#include "view/dialogs/file_choosers.h"

#include <filesystem>

#include "platform/sys/folders.h"
#include "platform/ui/choosers.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr char kImageTitle[] = "Select an image file";
const pui::FileFilter kAllFiles{"All Files", "*.*"};

// The user's own folder for that kind of file; its parent (the home folder) while it does not
// exist, never the folder the program happened to start in.
std::string StartFolder(const std::filesystem::path& preferred) {
    // With the error_code overload a failed lookup yields false instead of an exception, so such a
    // folder falls back to its parent too. When /home/u/Pictures is missing the result is /home/u,
    // which is not checked in turn.
    std::error_code error;
    return (std::filesystem::is_directory(preferred, error) ? preferred : preferred.parent_path()).string();
}

pui::FileChooserRequest Request(const char* title, pui::FileFilter filter, const std::filesystem::path& folder,
                                bool many) {
    pui::FileChooserRequest request;
    request.owner = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    request.title = title;
    request.filters = {std::move(filter), kAllFiles};
    request.initialFolder = StartFolder(folder);
    request.many = many;
    return request;
}

int ChooseOne(const pui::FileChooserRequest& request, SourceDesc& record) {
    const std::vector<std::string> paths = pui::GetChoosers().OpenFiles(request);
    if (paths.empty()) return kNotChosen;
    // The record's other fields keep the caller's values. For /clips/intro.mp4 the path is that
    // whole text and the name is intro.mp4.
    record.id.clear();
    record.path = paths.front();
    record.name = std::filesystem::path(paths.front()).filename().string();
    return kChosen;
}

}  // namespace

int ChooseImageFile(SourceDesc& record) {
    const int chosen = ChooseOne(Request(kImageTitle, {"Image files", "*.jpg;*.png;*.tiff;*.gif;*.webp"},
                                     platform::sys::PicturesFolder(), false), record);
    if (chosen == kChosen) record.kind = kSourceImages;
    return chosen;
}

// Leaves record.kind as the caller set it, unlike the image chooser.
int ChooseVideoFile(SourceDesc& record) {
    return ChooseOne(Request("Select a video file", {"Video files", "*.mov;*.avi;*.mp4;*.mkv;*.webm"},
                             platform::sys::VideosFolder(), false), record);
}

int ChooseImageFiles(std::vector<std::string>& paths) {
    // The answer lands in a local list first, so a cancel cannot empty the caller's.
    std::vector<std::string> chosen = pui::GetChoosers().OpenFiles(
        Request(kImageTitle, {"Image files", "*.jpg;*.png;*.tiff"}, platform::sys::PicturesFolder(), true));
    if (chosen.empty()) return kNotChosen;
    paths = std::move(chosen);
    return kChosen;
}

std::string ChooseLutFile() {
    // Tables are mostly downloaded, so the chooser starts where downloads land.
    const std::vector<std::string> paths = pui::GetChoosers().OpenFiles(
        Request("Select a LUT source file", {"LUT files", "*.cube;*.png"}, platform::sys::DownloadsFolder(), false));
    return paths.empty() ? std::string() : paths.front();
}

}  // namespace ui
