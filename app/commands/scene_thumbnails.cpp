// Command 78: a fresh thumbnail of a scene, written in the background.
#include <filesystem>
#include <system_error>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "app/services/scene_thumbnail_path.h"
#include "video/compositor/video_context.h"

namespace kestrava {

void CApp::UpdateSceneThumbnail(SceneThumbnailRequest& request) {
    request.path = SceneThumbnailPath(request.sceneId);
    if (request.path.empty()) return;
    kestrava::CScene* scene = project_.FindScene(request.sceneId);
    vcapture::ICaptureContext* context = scene ? CaptureContextOf(scene->videoContext) : nullptr;
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    if (!sources || sources->size() == 0) {
        // The scene button must not go on showing a picture of sources that are gone.
        std::error_code error;
        std::filesystem::remove(request.path, error);
        return;
    }
    // An inactive scene keeps its last picture.
    if (!context->isActive() && !context->isStarting()) return;
    thumbnailWriter_.Write({request.sceneId, request.path, request.width, request.height, request.window,
                            SharedCaptureContextOf(scene->videoContext)});
}

}  // namespace kestrava
