#pragma once
// What a scene needs of its video context: activation, the canvas size and the hand-over of the
// context to the canvas thread that frees it. The video side provides the implementation
// through the factory below; without a factory a scene has no video context.
#include <cstdint>
#include <functional>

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
};

using SceneVideoFactory = std::function<ISceneVideo*()>;

// Installed once by the video side (tests install fakes); an empty factory removes it.
void SetSceneVideoFactory(SceneVideoFactory factory);
// A new, inactive video context, or null without a factory.
ISceneVideo* CreateSceneVideo();

}  // namespace kestrava
