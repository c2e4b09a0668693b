// Adding, deleting and activating scenes, and the plug-in notices that follow scene changes.
#include <memory>

#include "app/app.h"
#include "app/commands/add_source_steps.h"
#include "app/commands/canvas_size_text.h"
#include "app/commands/scene_capture_context.h"
#include "app/commands/source_plugins.h"
#include "app/services/scene_thumbnail_path.h"
#include "audio/audio_context.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/ui_timers.h"
#include "video/compositor/canvas.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

constexpr SizeI kDefaultCanvasSize{1280, 720};
// The main window hears of an activation once the scene had time to compose its first frames.
constexpr uint32_t kActivationNoticeDelayMs = 100;

// The plug-in image sources of the context.
template <class Tell>
void ForEachPluginSource(ISceneVideo* video, Tell tell) {
    vcapture::ICaptureContext* context = CaptureContextOf(video);
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    if (!sources) return;
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*sources))
        if (source && source->getType() == vcapture::kKindExternal) tell(*source);
}

}  // namespace

void CApp::AddScene() {
    CAutoLock lock(scenesLock_);
    try {
        const int32_t added = project_.AddScene(nullptr);
        CScene* scene = project_.GetScene(added);
        vcapture::ICaptureContext* context = scene ? CaptureContextOf(scene->videoContext) : nullptr;
        if (vcapture::CMMFCanvas* canvas = context ? context->getCanvas() : nullptr) {
            SizeI target = kDefaultCanvasSize;
            std::string text;
            if (options_.GetValue("canvas_res", text) && !text.empty()) {
                const std::optional<SizeI> stored = ParseResolution(text);
                // A size no canvas can have leaves the default, as an unreadable one does.
                if (stored && IsCanvasSize(stored->width, stored->height)) target = *stored;
            }
            if (canvas->getSize() != vcapture::CanvasSize{target.width, target.height})
                canvas->setSize({target.width, target.height});
        }
        ActivateScene(added);
        if (vcapture::ICaptureContext* active = GetActiveCaptureContext()) CreateMemoryRenderer(*active);
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
}

void CApp::DeleteScene(int32_t index) {
    CAutoLock lock(scenesLock_);
    CScene* scene = project_.GetScene(index);
    // The path is taken now: the thread must never read a scene that is about to go.
    thumbnailDeleter_.Delete(scene ? SceneThumbnailPath(scene->id) : std::string());
    if (!scene) return;
    ReleaseScenePlugins(scene->videoContext);
    if (project_.scenes.size() == 1) {
        // The only scene stays, emptied; its sources leave the pending recents before they go.
        DropPendingRecentsOf(*scene);
        if (scene->videoContext) scene->videoContext->clearSources();
        if (scene->audioContext) scene->audioContext->getSources()->clear();
        return;
    }
    const int32_t active = project_.GetActiveSceneIndex();
    project_.DeleteScene(index);
    const int32_t count = static_cast<int32_t>(project_.scenes.size());
    if (active > index) {
        ActivateScene(active - 1);  // the same scene, one place lower
    } else if (active == index) {
        if (active < count)
            ActivateScene(active);  // the next scene moved into its place
        else if (active > 0)
            ActivateScene(active - 1);
    }
}

void CApp::ActivateScene(int32_t index) {
    CAutoLock lock(scenesLock_);
    // An index naming no scene would pause every scene's plug-ins and tell the window of a scene
    // that is not there.
    if (!project_.GetScene(index)) return;
    const size_t count = project_.scenes.size();
    const int32_t previous = project_.GetActiveSceneIndex();
    if (count != lastSceneCount_ || index != previous) {
        project_.ActivateScene(index);
        for (size_t i = 0; i < count; ++i)
            PauseScenePlugins(static_cast<int32_t>(i), static_cast<int32_t>(i) != index);
        // A one-shot timer rather than a nap: the UI thread goes on meanwhile. The timer finds the
        // application through Instance(), which is null once it is gone.
        auto timer = std::make_shared<uintptr_t>(0);
        *timer = platform::ui::GetUiTimers().Set(kActivationNoticeDelayMs, [timer, index, previous] {
            platform::ui::GetUiTimers().Kill(*timer);
            if (CApp* app = CApp::Instance())
                app->view_.PostToMainWindow(ui::WM_SCENE_ACTIVATED, static_cast<uintptr_t>(static_cast<uint32_t>(index)),
                                            previous, {});
        });
    }
    lastSceneCount_ = count;
}

void CApp::PauseScenePlugins(int32_t index, bool pause) {
    try {
        CScene* scene = project_.GetScene(index);
        if (!scene) return;
        ForEachPluginSource(scene->videoContext, [&](vcapture::ICaptureSource& source) {
            PausePluginSource(plugins_, source.getId(), pause);
        });
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Error pausing plugins: %s", e.Message());
    } catch (...) {
        g_logfile.PrintW("Unknown error while pausing plugins");
    }
}

void CApp::ReleaseScenePlugins(ISceneVideo* video) {
    try {
        ForEachPluginSource(video, [&](vcapture::ICaptureSource& source) { ReleasePluginSource(plugins_, source.getId()); });
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Error releasing plugins: %s", e.Message());
    } catch (...) {
        g_logfile.PrintW("Unknown error while releasing plugins");
    }
}

}  // namespace kestrava
