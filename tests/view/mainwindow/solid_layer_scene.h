#pragma once
// A real 1280x720 canvas with one layer of one colour, for preview tests on the X server: the
// layer sits where the test (or the core's geometry command) puts it, and the core's action 8 is
// answered by binding one window renderer per window, so the canvas thread presents into it.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ui/window.h"
#include "tests/video/compositor/compositor_test_support.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"

namespace kvtest {

constexpr int kSceneCanvasWidth = 1280;
constexpr int kSceneCanvasHeight = 720;
constexpr std::array<uint8_t, 4> kSceneLayerBgr{0x20, 0xA0, 0x30, 0};  // RGB 0x30A020
constexpr uint32_t kSceneLayerRgb = 0x30A020;

class SolidLayerScene {
public:
    SolidLayerScene(int x = 0, int y = 0, int width = kSceneCanvasWidth, int height = kSceneCanvasHeight) {
        context_->getCanvas()->setSize({kSceneCanvasWidth, kSceneCanvasHeight});
        layer_ = context_->createSource(3)->getLayer();
        Place(x, y, width, height);
    }
    ~SolidLayerScene() { context_->deleteContext(); }
    SolidLayerScene(const SolidLayerScene&) = delete;
    SolidLayerScene& operator=(const SolidLayerScene&) = delete;

    // What a source thread does: a new frame for the layer.
    void Feed() { layer_->sendFrame(pixels_.data(), 8, 8, vcapture::kPixelBgr24, nullptr); }
    void Place(int x, int y, int width, int height) {
        layer_->setPosition({x, y});
        layer_->setSize({width, height});
        Feed();
    }
    // The core's action 8: one window renderer per window, bound once.
    void Attach(platform::ui::WindowHandle window) {
        std::lock_guard<std::mutex> guard(lock_);
        if (bound_.count(window)) return;
        auto* renderer = static_cast<vcapture::CMMFWindowRenderer*>(context_->createRenderer(1));
        renderer->bindWindow(window);
        bound_[window] = renderer;
    }
    size_t Bound() {
        std::lock_guard<std::mutex> guard(lock_);
        return bound_.size();
    }

private:
    ScopedCreators creators_;
    vcapture::CVideoContext* context_ = new vcapture::CVideoContext();
    vcapture::CMMFLayer* layer_ = nullptr;
    std::vector<uint8_t> pixels_ = Solid(8, 8, kSceneLayerBgr, 3);
    std::mutex lock_;
    std::map<platform::ui::WindowHandle, vcapture::CMMFWindowRenderer*> bound_;
};

}  // namespace kvtest
