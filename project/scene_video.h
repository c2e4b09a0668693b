#pragma once
// What a scene needs of its video context: activation, the canvas size, the hand-over of the
// context to the canvas thread that frees it, and the records the project file is written from
// and read into. The video side provides the implementation through the factory below; without
// a factory a scene has no video context.
#include <cstdint>
#include <functional>
#include <vector>

#include "project/video_records.h"

namespace kestrava {

class ISceneVideo {
public:
    virtual ~ISceneVideo() = default;
    virtual void setActive(bool on, bool transition) = 0;
    virtual bool isActive() = 0;
    // False when the context has no canvas (yet).
    virtual bool hasCanvas() = 0;
    virtual void setCanvasSize(int32_t width, int32_t height) = 0;
    // Deletes every source and every renderer of the context.
    virtual void clearSources() = 0;
    virtual void clearRenderers() = 0;
    // Marks the context deleted; its owner thread frees it. The caller never touches it again.
    virtual void deleteContext() = 0;

    // The canvas as the file holds it; false (record untouched) when the context has none.
    virtual bool readCanvas(CanvasRecord& canvas) = 0;
    // The context's video sources in collection order.
    virtual void listSources(std::vector<VideoSourceRecord>& sources) = 0;
    // The frame rate every canvas runs at (one value for the process).
    virtual void setFrameRate(float rate) = 0;
    // Hands the post-effects as records to `edit` while no canvas pass can draw them, then gives
    // every record `edit` marked read back to its effect. False, without calling `edit`, when
    // there is no canvas or no effect list. An exception from `edit` changes no effect and
    // reaches the caller.
    using EffectEdit = std::function<void(std::vector<EffectRecord>&)>;
    virtual bool editEffects(const EffectEdit& edit) = 0;
};

using SceneVideoFactory = std::function<ISceneVideo*()>;

// Installed once by the video side (tests install fakes); an empty factory removes it.
void SetSceneVideoFactory(SceneVideoFactory factory);
// A new, inactive video context, or null without a factory.
ISceneVideo* CreateSceneVideo();

}  // namespace kestrava
