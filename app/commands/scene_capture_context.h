#pragma once
// A scene's video side on the compositor. The project sees its scenes' video through
// ISceneVideo; the action and command handlers need the compositor's context behind it (its
// sources, its canvas). The program installs the factory once at start, before any scene.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "project/scene_video.h"

namespace vcapture {
class CMMFLayer;
class ICaptureContext;
}

namespace kestrava {

// A scene's compositor context as a worker thread may reach it: the worker and the scene share
// this object, and the scene lets go of the context under its lock before handing it to the
// canvas thread that frees it. A use therefore either runs on a live context, with the scene's
// deletion waiting for it, or finds no context at all.
class SharedCaptureContext {
public:
    explicit SharedCaptureContext(vcapture::ICaptureContext* context) : context_(context) {}
    // Runs `use` under the lock; false, without calling it, once the scene has let go.
    bool Use(const std::function<void(vcapture::ICaptureContext&)>& use);
    // The scene's deletion: waits for a running use; no use reaches the context afterwards.
    void Release();

private:
    std::mutex lock_;
    vcapture::ICaptureContext* context_;  // null once released
};

class CSceneCaptureContext final : public ISceneVideo {
public:
    // Takes the context; deleteContext hands it to the canvas thread, which frees it.
    explicit CSceneCaptureContext(vcapture::ICaptureContext* context)
        : context_(context), shared_(std::make_shared<SharedCaptureContext>(context)) {}

    void setActive(bool on, bool transition) override;
    bool isActive() override;
    bool hasCanvas() override;
    void setCanvasSize(int32_t width, int32_t height) override;
    void clearSources() override;
    void clearRenderers() override;
    void deleteContext() override;
    // scene_file_records.cpp
    bool readCanvas(CanvasRecord& canvas) override;
    void listSources(std::vector<VideoSourceRecord>& sources) override;
    void setFrameRate(float rate) override;
    bool editEffects(const EffectEdit& edit) override;

    vcapture::ICaptureContext& Context() { return *context_; }
    const std::shared_ptr<SharedCaptureContext>& Shared() const { return shared_; }

private:
    vcapture::ICaptureContext* context_;
    std::shared_ptr<SharedCaptureContext> shared_;
};

// Gives a restored layer the effects its project file held (scene_file_records.cpp); effects
// the layer does not have, and settings whose values do not read, change nothing.
void RestoreLayerEffects(vcapture::CMMFLayer& layer, const std::vector<EffectSetting>& settings);

// Makes every new scene's video a compositor context.
void InstallSceneCaptureContexts();
// The compositor context behind a scene's video; null for none or for another kind of video.
vcapture::ICaptureContext* CaptureContextOf(ISceneVideo* video);
// The context behind a scene's video for a worker thread; null like CaptureContextOf.
std::shared_ptr<SharedCaptureContext> SharedCaptureContextOf(ISceneVideo* video);

}  // namespace kestrava
