// Snapshots of the active scene: the path goes to the canvas, whose thread writes the next
// composed frame there as a JPEG; with Ctrl held the folder opens instead.
#include <ctime>
#include <string>

#include "app/app.h"
#include "app/core/logfile.h"
#include "platform/ui/shell.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

// The local time as 14 digits, year first: snapshots sort by name in the order they were taken.
std::string LocalTimeDigits() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[15] = {};
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

}  // namespace

void CApp::TakeSnapshot() {
    vcapture::ICaptureContext* context = GetActiveCaptureContext();
    const std::string folder = GetSnapshotFolder();
    if (services_.isControlHeld && services_.isControlHeld()) {
        if (platform::ui::OpenFolder(folder) != platform::ui::ShellResult::kOpened)
            g_logfile.PrintA("Cannot open the snapshot folder \"%s\"", folder.c_str());
        return;
    }
    if (context) context->takeSnapshot((folder + "/" + LocalTimeDigits() + ".jpg").c_str());
}

}  // namespace kestrava
