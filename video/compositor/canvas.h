#pragma once
// A scene's canvas: the pictures it is composed into (target, copy and read-back), its ordered
// layer list, its post-effects and the pending snapshot. Canvases do not draw by themselves: the
// one canvas thread, paced by the frame clock, composes every active canvas. The first canvas
// of the process starts both threads and the last one stops them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/auto_lock.h"
#include "base/informer.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/image.h"
#include "video/compositor/effects/video_effects.h"
#include "video/compositor/layer.h"

namespace vcapture {

class CD2DEffectSkinBlur;
class CVideoContext;

// Taken by the canvas thread for a whole pass and by every change of what a pass reads (size,
// snapshot path, histogram switch, layer order and membership). Lives until the process ends.
CriticalSection& CanvasLock();

struct CanvasSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const CanvasSize&) const = default;
};

class ICanvas : public capture::IInformer {
public:
    virtual ILayers* getLayers() = 0;
    virtual void setSize(const CanvasSize& size) = 0;
    virtual CanvasSize getSize() const = 0;
    // The frame rate is one for the process: every canvas reads and sets the same.
    virtual void setFrameRate(float rate) = 0;
    virtual float getFrameRate() const = 0;
    virtual void setBackgroundColor(uint32_t color) = 0;
    // The post-effects in the order of application.
    virtual IVideoEffects* getEffects() = 0;
    virtual void setHistogram(int32_t mode, uint32_t on) = 0;
    virtual void setReserved(int32_t value) = 0;
    virtual void setSnapshotPath(const char* path) = 0;
};

class CMMFCanvas : public ICanvas {
public:
    explicit CMMFCanvas(CVideoContext* context);
    ~CMMFCanvas() override;

    ILayers* getLayers() override { return &layers_; }
    void setSize(const CanvasSize& size) override;
    CanvasSize getSize() const override;
    // Ignores a rate that is not finite or outside 1..120 (a rate of 0 would stall the clock).
    void setFrameRate(float rate) override;
    float getFrameRate() const override;
    void setBackgroundColor(uint32_t color) override { backgroundColor_.store(color); }
    uint32_t getBackgroundColor() const { return backgroundColor_.load(); }
    IVideoEffects* getEffects() override { return effects_.get(); }
    CD2DEffectSkinBlur* getSkinSmoothing() const { return skinSmoothing_; }
    void setHistogram(int32_t mode, uint32_t on) override;
    void setReserved(int32_t value) override { reserved_.store(value); }
    void setSnapshotPath(const char* path) override;

    CVideoContext* getContext() const { return context_; }
    // Canvas own lock: source activation of the context, and the transition pass.
    CriticalSection& ownLock() { return ownLock_; }

    // True while an effect loads data; the pass then shows the loading screen.
    void setLoading(bool loading) { loading_.store(loading); }
    bool isLoading() const { return loading_.load(); }
    // The histogram switch is on when the low byte of "on" is set and the mode is 1.
    bool histogramOn() const;

    // The drawing context and the composition pictures exist once the render device is set up
    // for this canvas.
    platform::gfx::DeviceContext* deviceContext() const { return deviceContext_.get(); }
    // The composed picture. A pass that serves a lone layer's own picture leaves it as it was, so
    // outside a pass it may lag the scene: read the scene through a renderer.
    platform::gfx::Surface* target() { return target_.Empty() ? nullptr : &target_; }
    platform::gfx::Surface* copyPicture() { return copy_.Empty() ? nullptr : &copy_; }
    platform::gfx::Surface* readBack() { return readBack_.Empty() ? nullptr : &readBack_; }
    // Whether the target holds only the black a pass cleared it to, nothing drawn since (canvas
    // thread, under CanvasLock): an empty scene is then not cleared again every pass.
    bool targetBlack() const { return targetBlack_; }
    void setTargetBlack(bool black) { targetBlack_ = black; }
    // The key of the lone layer's draw the target holds, none when it holds anything else (canvas
    // thread, under CanvasLock): an unchanged layer is then not drawn again every pass.
    std::optional<LayerDrawKey>& targetLayer() { return targetLayer_; }
    // Whoever draws into the target outside a pass makes it hold something no key describes.
    void forgetTarget() {
        targetBlack_ = false;
        targetLayer_.reset();
    }

    // Hands out the pending snapshot path and empties it (under CanvasLock).
    std::string takeSnapshotPath();
    bool snapshotPending() const;

    static int32_t canvasCount();

private:
    friend int32_t SetUpRenderDevice(CMMFCanvas* canvas);
    // Makes the read-back, copy and target pictures at the current size, each only when the
    // one before succeeded.
    void makePictures();

    ILayers layers_;
    std::atomic<uint32_t> histogramOn_{0};
    std::atomic<int32_t> histogramMode_{0};
    std::atomic<bool> loading_{false};
    std::unique_ptr<IVideoEffects> effects_;
    std::atomic<int32_t> reserved_{0};
    CVideoContext* context_;
    platform::gfx::Surface target_;
    platform::gfx::Surface readBack_;
    platform::gfx::Surface copy_;
    bool targetBlack_ = false;
    std::optional<LayerDrawKey> targetLayer_;
    std::unique_ptr<platform::gfx::DeviceContext> deviceContext_;
    CanvasSize size_{1280, 720};
    std::atomic<uint32_t> backgroundColor_{0xFFFFFF};
    std::string snapshotPath_;
    CD2DEffectSkinBlur* skinSmoothing_ = nullptr;
    CriticalSection ownLock_;
};

}  // namespace vcapture
