// A scene's video taken apart while the canvas thread is still serving it: what the scene clears
// is never freed under a pass that began before the scene went inactive.
#include "app/commands/scene_capture_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/tools/wait_for.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/render_device.h"
#include "video/compositor/video_context.h"

namespace {

using namespace std::chrono_literals;

std::atomic<bool> g_serving{false};
std::atomic<bool> g_freedWhileServing{false};

// A frame that takes a while to take: the pass is still in it when the scene is cleared.
void SlowFrame(const vcapture::FrameReadyInfo*, void*) {
    g_serving = true;
    std::this_thread::sleep_for(150ms);
    g_serving = false;
}

class WatchedRenderer final : public vcapture::CMMFMemoryRenderer {
public:
    ~WatchedRenderer() override {
        if (g_serving) g_freedWhileServing = true;
    }
};

TEST(SceneCaptureContext, ClearingWaitsForThePassThatServesTheScene) {
    for (int round = 0; round < 3; ++round) {
        auto* context = new vcapture::CVideoContext();
        auto* scene = new kestrava::CSceneCaptureContext(context);
        context->getCanvas()->setSize({64, 36});
        ASSERT_EQ(vcapture::SetUpRenderDevice(context->getCanvas()), 0);
        auto* renderer = new WatchedRenderer();
        renderer->setFrameCallback(SlowFrame, nullptr);
        context->getRenderers()->add(renderer);
        scene->setActive(true, false);
        ASSERT_TRUE(kvtest::WaitUntil([] { return g_serving.load(); }, 10s));

        // As a scene that is deleted takes its video apart.
        scene->setActive(false, false);
        scene->clearSources();
        scene->clearRenderers();
        EXPECT_FALSE(g_freedWhileServing.load()) << "round " << round;
        scene->deleteContext();
    }
}

}  // namespace
