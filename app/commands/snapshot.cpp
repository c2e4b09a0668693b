// Snapshots of the active scene: the path goes to the canvas, whose thread writes the next
// composed frame there as a JPEG, and the shutter sounds; with Ctrl held the folder opens instead.
#include <string>

#include "app/app.h"
#include "app/commands/output_files.h"
#include "platform/sys/resources.h"
#include "video/compositor/video_context.h"

namespace kestrava {

void CApp::TakeSnapshot() {
    vcapture::ICaptureContext* context = GetActiveCaptureContext();
    const std::string folder = GetSnapshotFolder();
    if (services_.isControlHeld && services_.isControlHeld()) {
        OpenOutputFolder(folder);
        return;
    }
    if (context) context->takeSnapshot((folder + "/" + LocalTimeDigits() + ".jpg").c_str());
    // Played without waiting; a missing sound or sound server passes silently.
    shutterSound_.Play(platform::sys::FindResource("SHUTTER_SOUND", "WAVE"));
}

}  // namespace kestrava
