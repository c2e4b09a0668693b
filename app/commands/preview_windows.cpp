// Binding windows of the user interface to scenes: a window renderer per (scene, window), which
// the canvas thread presents into. The canvas thread walks the renderers under CanvasLock, so
// they are added and removed under it too.
#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "video/compositor/canvas.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"

namespace kestrava {

namespace {

vcapture::IVideoRenderers* RenderersOf(const CScene* scene) {
    vcapture::ICaptureContext* context = scene ? CaptureContextOf(scene->videoContext) : nullptr;
    return context ? context->getRenderers() : nullptr;
}

// The index of the first window renderer bound to the window; -1 for none.
int32_t FindWindowRenderer(vcapture::IVideoRenderers& renderers, platform::ui::WindowHandle window) {
    for (int32_t i = 0; i < renderers.size(); ++i) {
        vcapture::IVideoRenderer* renderer = renderers.at(i);
        if (renderer->getKind() != vcapture::kRendererWindow) continue;
        auto* bound = dynamic_cast<vcapture::IWindowRenderer*>(renderer);
        if (bound && bound->getWindow() == window) return i;
    }
    return -1;
}

}  // namespace

void RemoveWindowRenderers(vcapture::ICaptureContext& context) {
    vcapture::IVideoRenderers* renderers = context.getRenderers();
    if (!renderers) return;
    CAutoLock lock(vcapture::CanvasLock());
    for (int32_t i = renderers->size() - 1; i >= 0; --i)
        if (dynamic_cast<vcapture::IWindowRenderer*>(renderers->at(i))) renderers->remove(i);
}

void CApp::DetachAllPreviewWindows() {
    for (const auto& scene : project_.scenes)
        if (vcapture::ICaptureContext* context = CaptureContextOf(scene->videoContext)) RemoveWindowRenderers(*context);
}

void CApp::AttachPreviewWindow(const std::string& sceneId, platform::ui::WindowHandle window) {
    try {
        // A window shows one scene at a time.
        for (const auto& scene : project_.scenes)
            if (scene->id != sceneId) DetachPreviewWindow(scene->id, window);
        CScene* target = sceneId.empty() ? project_.GetActiveScene() : project_.FindScene(sceneId);
        vcapture::ICaptureContext* context = target ? CaptureContextOf(target->videoContext) : nullptr;
        vcapture::IVideoRenderers* renderers = context ? context->getRenderers() : nullptr;
        if (!renderers) return;
        CAutoLock lock(vcapture::CanvasLock());
        if (FindWindowRenderer(*renderers, window) >= 0) return;
        auto* renderer = dynamic_cast<vcapture::IWindowRenderer*>(context->createRenderer(vcapture::kRendererWindow));
        if (!renderer) return;
        renderer->bindWindow(window);
        // A window without a preview sink (gone, or never made) keeps no renderer behind.
        if (renderer->getKind() != vcapture::kRendererWindow) renderers->remove(renderers->size() - 1);
    } catch (const CKVExcept& e) {
        g_logfile.PrintA("Exception: %s", e.Message());
        throw;
    }
}

void CApp::DetachPreviewWindow(const std::string& sceneId, platform::ui::WindowHandle window) {
    if (sceneId.empty()) return;
    vcapture::IVideoRenderers* renderers = RenderersOf(project_.FindScene(sceneId));
    if (!renderers) return;
    CAutoLock lock(vcapture::CanvasLock());
    const int32_t index = FindWindowRenderer(*renderers, window);
    if (index >= 0) renderers->remove(index);
}

}  // namespace kestrava
