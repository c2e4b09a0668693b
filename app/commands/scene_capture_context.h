#pragma once
// A scene's video side on the compositor. The project sees its scenes' video through
// ISceneVideo; the action and command handlers need the compositor's context behind it (its
// sources, its canvas). The program installs the factory once at start, before any scene.
#include "project/scene_video.h"

namespace vcapture {
class ICaptureContext;
}

namespace kestrava {

class CSceneCaptureContext final : public ISceneVideo {
public:
    // Takes the context; deleteContext hands it to the canvas thread, which frees it.
    explicit CSceneCaptureContext(vcapture::ICaptureContext* context) : context_(context) {}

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

private:
    vcapture::ICaptureContext* context_;
};

// Makes every new scene's video a compositor context.
void InstallSceneCaptureContexts();
// The compositor context behind a scene's video; null for none or for another kind of video.
vcapture::ICaptureContext* CaptureContextOf(ISceneVideo* video);

}  // namespace kestrava
