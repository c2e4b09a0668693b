/*
 * Passes the project's calls on a scene's video through to its compositor context, and lets worker
 * threads reach that same context through a shared object with its own lock. The installed factory
 * pairs each new scene video with a fresh context. Deletion cuts the workers off first, then gives
 * the context away, then frees the wrapper.
 */
#include "app/commands/scene_capture_context.h"

#include "base/auto_lock.h"
#include "video/compositor/canvas.h"
#include "video/compositor/video_context.h"

namespace kestrava {

bool SharedCaptureContext::Use(const std::function<void(vcapture::ICaptureContext&)>& use) {
    // Held for the whole callback, which is what makes Release wait. The mutex is not recursive,
    // so `use` must not call Use or Release on this object.
    std::lock_guard<std::mutex> guard(lock_);
    if (!context_) return false;
    use(*context_);
    return true;
}

void SharedCaptureContext::Release() {
    std::lock_guard<std::mutex> guard(lock_);
    context_ = nullptr;
}

void CSceneCaptureContext::setActive(bool on, bool transition) { context_->setActive(on, transition); }

bool CSceneCaptureContext::isActive() { return context_->isActive(); }

bool CSceneCaptureContext::hasCanvas() { return context_->getCanvas() != nullptr; }

void CSceneCaptureContext::setCanvasSize(int32_t width, int32_t height) {
    // Without a canvas the size is dropped, not kept for later.
    if (vcapture::CMMFCanvas* canvas = context_->getCanvas()) canvas->setSize({width, height});
}

void CSceneCaptureContext::clearSources() {
    vcapture::CVideoSources* sources = context_->getSources();
    if (!sources) return;
    sources->stopAll();
    // A pass that began while the scene was active may still be drawing its layers and serving its
    // renderers; it holds the canvas lock until it ends. The capture threads have stopped already.
    CAutoLock lock(vcapture::CanvasLock());
    sources->clear();
}

void CSceneCaptureContext::clearRenderers() {
    CAutoLock lock(vcapture::CanvasLock());
    if (vcapture::IVideoRenderers* renderers = context_->getRenderers()) renderers->clear();
}

void CSceneCaptureContext::deleteContext() {
    // The order matters: Release waits for a running worker and blocks later ones before the
    // context is handed over. After `delete this` no member may be touched, and the object must
    // have come from `new`.
    shared_->Release();
    context_->deleteContext();
    delete this;
}

void InstallSceneCaptureContexts() {
    SetSceneVideoFactory([]() -> ISceneVideo* { return new CSceneCaptureContext(new vcapture::CVideoContext()); });
}

vcapture::ICaptureContext* CaptureContextOf(ISceneVideo* video) {
    // The cast gives null for a null `video` too, so callers need no check of their own.
    auto* scene = dynamic_cast<CSceneCaptureContext*>(video);
    return scene ? &scene->Context() : nullptr;
}

std::shared_ptr<SharedCaptureContext> SharedCaptureContextOf(ISceneVideo* video) {
    auto* scene = dynamic_cast<CSceneCaptureContext*>(video);
    return scene ? scene->Shared() : nullptr;
}

}  // namespace kestrava
