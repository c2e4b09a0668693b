/*
 * Keeps one process-wide factory for scene video contexts behind a mutex.
 */
#include "project/scene_video.h"

#include <mutex>

namespace kestrava {
namespace {

std::mutex g_factoryLock;
SceneVideoFactory g_factory;

}  // namespace

void SetSceneVideoFactory(SceneVideoFactory factory) {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

ISceneVideo* CreateSceneVideo() {
    SceneVideoFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        // Works on a copy, so the factory runs outside the lock and may itself call
        // SetSceneVideoFactory.
        factory = g_factory;
    }
    return factory ? factory() : nullptr;
}

}  // namespace kestrava
