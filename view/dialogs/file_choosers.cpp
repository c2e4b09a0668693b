#include "view/dialogs/file_choosers.h"

#include <filesystem>

#include "platform/ui/choosers.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr char kImageTitle[] = "Select an image file";
const pui::FileFilter kAllFiles{"All Files", "*.*"};

pui::FileChooserRequest Request(const char* title, pui::FileFilter filter, bool many) {
    pui::FileChooserRequest request;
    request.owner = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    request.title = title;
    request.filters = {std::move(filter), kAllFiles};
    request.many = many;
    return request;
}

int ChooseOne(const pui::FileChooserRequest& request, SourceDesc& record) {
    const std::vector<std::string> paths = pui::GetChoosers().OpenFiles(request);
    if (paths.empty()) return kNotChosen;
    record.id.clear();
    record.path = paths.front();
    record.name = std::filesystem::path(paths.front()).filename().string();
    return kChosen;
}

}  // namespace

int ChooseImageFile(SourceDesc& record) {
    const int chosen = ChooseOne(Request(kImageTitle, {"Image files", "*.jpg;*.png;*.tiff;*.gif;*.webp"}, false), record);
    if (chosen == kChosen) record.kind = kSourceImages;
    return chosen;
}

int ChooseVideoFile(SourceDesc& record) {
    return ChooseOne(Request("Select a video file", {"Video files", "*.mov;*.avi;*.mp4;*.mkv;*.webm"}, false), record);
}

int ChooseImageFiles(std::vector<std::string>& paths) {
    std::vector<std::string> chosen =
        pui::GetChoosers().OpenFiles(Request(kImageTitle, {"Image files", "*.jpg;*.png;*.tiff"}, true));
    if (chosen.empty()) return kNotChosen;
    paths = std::move(chosen);
    return kChosen;
}

}  // namespace ui
