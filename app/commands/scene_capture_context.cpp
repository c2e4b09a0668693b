#include "app/commands/scene_capture_context.h"

#include "video/compositor/video_context.h"

namespace kestrava {

void CSceneCaptureContext::setActive(bool on, bool transition) { context_->setActive(on, transition); }

bool CSceneCaptureContext::isActive() { return context_->isActive(); }

bool CSceneCaptureContext::hasCanvas() { return context_->getCanvas() != nullptr; }

void CSceneCaptureContext::setCanvasSize(int32_t width, int32_t height) {
    if (vcapture::CMMFCanvas* canvas = context_->getCanvas()) canvas->setSize({width, height});
}

void CSceneCaptureContext::clearSources() {
    vcapture::CVideoSources* sources = context_->getSources();
    if (!sources) return;
    sources->stopAll();
    sources->clear();
}

void CSceneCaptureContext::clearRenderers() {
    if (vcapture::IVideoRenderers* renderers = context_->getRenderers()) renderers->clear();
}

void CSceneCaptureContext::deleteContext() {
    context_->deleteContext();
    delete this;
}

void InstallSceneCaptureContexts() {
    SetSceneVideoFactory([]() -> ISceneVideo* { return new CSceneCaptureContext(new vcapture::CVideoContext()); });
}

vcapture::ICaptureContext* CaptureContextOf(ISceneVideo* video) {
    auto* scene = dynamic_cast<CSceneCaptureContext*>(video);
    return scene ? &scene->Context() : nullptr;
}

}  // namespace kestrava
