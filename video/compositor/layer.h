#pragma once
// A source's place on its scene's canvas. The source's thread hands each picture to sendFrame,
// which copies it into a ring of five frame slots under the layer's lock (applying flip, mirror
// and rounded corners while copying, never to the caller's pixels); the canvas thread takes one
// slot per pass and draws it at the layer's position and size, cut to the source rectangle.
// Screen and window sources hand the layer a shared picture instead, and the text source draws
// itself through the text hook.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "base/auto_lock.h"
#include "base/collection.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/image.h"
#include "video/compositor/effects/video_effects.h"
#include "video/compositor/rounded_layer_mask.h"
#include "video/compositor/shared_picture.h"
#include "video/compositor/skin/skin_smoother.h"

namespace vcapture {

class CVideoContext;
class CMMFLayer;

// Pixel format codes of sendFrame: top-down, tightly packed rows.
enum PixelFormat : int32_t {
    kPixelBgr24 = 3,
    kPixelBgra32 = 4,
};

// Layer kinds beyond the source kinds.
enum : int32_t { kLayerKindNotifier = 10 };

// The mask argument of sendFrame: the rounded-corner request, and the source's own 8-bit mask
// picture (first byte of each element counts, 0 = hidden; may be empty).
struct FrameMask {
    uint8_t rounded = 0;
    cv::Mat matrix;
};

struct LayerPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const LayerPoint&) const = default;
};

struct LayerSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const LayerSize&) const = default;
};

// Corner radii in pixels: top-left, top-right, bottom-left, bottom-right.
using LayerCorners = std::array<int32_t, 4>;

// The text source's hook: it draws itself into the canvas picture at the layer's place.
class ILayerText {
public:
    virtual ~ILayerText() = default;
    virtual void drawText(CMMFLayer& layer, platform::gfx::ImageView target) = 0;
};

class ILayer : public capture::ICollectable<ILayer> {
public:
    // The same object, or names equal character for character.
    bool isEqual(const ILayer& other) const override;
    void assign(const ILayer& other) override;
    virtual const char* getName() const { return name_.c_str(); }
    void setName(std::string name) { name_ = std::move(name); }

    virtual void setPosition(const LayerPoint& position) = 0;
    virtual void setSize(const LayerSize& size) = 0;
    virtual void setZOrder(int32_t index) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual LayerPoint getPosition() const = 0;
    virtual LayerSize getSize() const = 0;
    virtual int32_t getZOrder() const = 0;
    virtual void setCornerRadii(const LayerCorners& corners) = 0;
    virtual LayerCorners getCornerRadii() const = 0;
    virtual void setSourceRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
    // x, y, width, height, truncated.
    virtual std::array<int32_t, 4> getSourceRect() const = 0;
    virtual bool isVisible() const = 0;
    virtual IVideoEffects* getEffects() = 0;

private:
    std::string name_;
};

class IInternalLayer : public ILayer {
public:
    virtual void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                           const FrameMask* mask) = 0;
    // sendFrame with the matrix's pixels, columns and rows.
    void sendImage(const cv::Mat& image, const FrameMask* mask, int32_t format) {
        sendFrame(image.data, image.cols, image.rows, format, mask);
    }
    // Removes the layer from its canvas's layer list, which destroys it.
    virtual void removeFromCanvas() = 0;
};

using ILayers = capture::ICollection<ILayer>;

// Everything a lone layer's draw onto a cleared target depends on: a draw with an equal key
// writes the same pixels, so a target that holds one need not be drawn again.
struct LayerDrawKey {
    uint64_t layer = 0;           // the layer's own number: an address can be reused
    uint64_t pictureChanges = 0;  // frames uploaded, pictures swapped, slots made or released
    uint64_t pictureSerial = 0;   // the shared picture's
    uint32_t readCount = 0;
    LayerPoint position;
    LayerSize size;
    std::array<float, 4> sourceRect{};
    LayerCorners corners{};
    bool masked = false;
    uint32_t background = 0;
    const uint8_t* target = nullptr;
    int targetWidth = 0;
    int targetHeight = 0;
    bool operator==(const LayerDrawKey&) const = default;
};

// A layer's next picture handed to the canvas thread in place of a copy. While the lease lives
// the layer's lock (and the shared picture's) stays taken, so no source replaces or frees the
// pixels under a reader.
class LentPicture {
public:
    platform::gfx::ConstImageView view;

private:
    friend class CMMFLayer;
    std::unique_lock<CriticalSection> layerLock_;
    std::unique_lock<std::mutex> pictureLock_;
};

class CMMFLayer : public IInternalLayer {
public:
    static constexpr int kSlots = 5;

    explicit CMMFLayer(CVideoContext* context);
    ~CMMFLayer() override;

    void setPosition(const LayerPoint& position) override;
    void setSize(const LayerSize& size) override;
    void setZOrder(int32_t index) override;
    void setVisible(bool visible) override;
    LayerPoint getPosition() const override;
    LayerSize getSize() const override;
    int32_t getZOrder() const override;
    void setCornerRadii(const LayerCorners& corners) override;
    LayerCorners getCornerRadii() const override;
    void setSourceRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    std::array<int32_t, 4> getSourceRect() const override;
    bool isVisible() const override { return visible_.load(); }
    // Flip, then Mirror: applied to arriving frames while enabled.
    IVideoEffects* getEffects() override { return effects_.get(); }

    void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                   const FrameMask* mask) override;
    void removeFromCanvas() override;

    void setNativeSize(const LayerSize& size);
    LayerSize getNativeSize() const;

    int32_t getKind() const { return kind_.load(); }
    void setKind(int32_t kind) { kind_.store(kind); }
    CVideoContext* getContext() const { return context_; }

    // Screen and window capture: the picture drawn in place of the ring (null to drop it).
    void setSharedPicture(std::shared_ptr<SharedPicture> picture);
    // The text source that draws this layer (null: the ring is drawn), and its blink state.
    void setTextSource(ILayerText* text) { textSource_.store(text); }
    ILayerText* getTextSource() const { return textSource_.load(); }
    void setTextShown(bool shown) { textShown_.store(shown); }
    bool isTextShown() const { return textShown_.load(); }

    bool isInitialised() const;

    // Canvas thread: makes the slots at the native size (or takes the shared picture); true when
    // the layer is initialised afterwards.
    static bool init(CMMFLayer* layer);
    // Releases the slots (kept counts and slot states) and the shared picture.
    static void deInit(CMMFLayer* layer);
    // Canvas thread: draws the next slot into the canvas picture.
    static void draw(CMMFLayer* layer, platform::gfx::ImageView target);
    // Canvas thread: draws the next slot as the lowest layer, first filling the canvas picture
    // with the premultiplied colour 0xAARRGGBB unless the slot paints every pixel opaquely.
    static void drawOnBackground(CMMFLayer* layer, platform::gfx::ImageView target, uint32_t background);
    // Canvas thread, for the only layer drawn: as drawOnBackground, unless `targetKey` (the key
    // of what the target holds) says the target already holds this draw. Keeps the key of what
    // it drew there (none for a layer whose draw changes by itself: text). True when it drew.
    static bool drawAlone(CMMFLayer* layer, platform::gfx::ImageView target, uint32_t background,
                          std::optional<LayerDrawKey>& targetKey);
    // Canvas thread, for the only layer of a canvas: when drawing the next slot would copy an
    // opaque picture of the target's size pixel for pixel onto it, lends that picture instead
    // (and takes the slot as drawn); nothing otherwise.
    static std::optional<LentPicture> lendWholePicture(CMMFLayer* layer, platform::gfx::SizeI target);

private:
    struct Slot {
        platform::gfx::Surface frame;
        int32_t state = -1;
        bool opaque = false;  // every pixel of the frame has alpha 255
        // The skin smoothing of this frame, drawn scaled over it while smoothed.
        platform::gfx::Surface overlay;
        bool smoothed = false;
    };

    void upload(const uint8_t* pixels, ptrdiff_t stride, int32_t width, int32_t height, const cv::Mat* cornerMask);
    // The newest picture that came while no slot could take it, and the first slot's picture
    // once the slots are made (when they have its size).
    void keepUntilSlotsExist(const uint8_t* pixels, ptrdiff_t stride, int32_t width, int32_t height, bool rounded);
    void uploadKept();
    // The slot a pass takes: the ring moves on when two or more frames wait.
    const Slot& takeSlot();
    // background: fill colour of the canvas below the lowest layer; null for the layers above.
    // With a target key, nothing is drawn when it equals this draw's key (then false).
    bool drawLocked(platform::gfx::ImageView target, const uint32_t* background,
                    std::optional<LayerDrawKey>* targetKey = nullptr);
    // Whether drawing the slot at this place paints every pixel of the target opaquely; with the
    // shared picture's lock held when there is one.
    bool coversOpaquely(const Slot& slot, const LayerPoint& position, platform::gfx::ImageView target) const;
    bool anyCorner() const;
    bool effectEnabled(int32_t index) const;
    // Webcam and media-file frames: the canvas's "Skin Smoother" radius applied to the slot.
    void smoothSkin(Slot& slot);
    void drawOverlay(const Slot& slot, platform::gfx::ImageView target, const platform::gfx::RectF& dst,
                     const platform::gfx::RectF& src, const platform::gfx::DrawOptions& options) const;
    // The rounded-corner coverage of the layer size, rebuilt when the corners or size change.
    const platform::gfx::MaskView* drawMask(const LayerSize& size);
    void releaseDrawMask();

    CVideoContext* context_;
    std::atomic<int32_t> kind_{0};
    uint32_t readCount_ = 0;
    uint32_t writeCount_ = 0;
    uint64_t pictureChanges_ = 0;
    const uint64_t id_;
    std::atomic<bool> textShown_{true};
    std::atomic<ILayerText*> textSource_{nullptr};
    bool initialised_ = false;
    platform::gfx::Surface conversion_;
    platform::gfx::Surface kept_;
    bool keptRounded_ = false;
    RoundedLayerMask roundedMask_;
    // Coverage built from the rounded mask for the draw, and the key it was built for.
    std::vector<uint8_t> drawMaskPixels_;
    platform::gfx::MaskView drawMaskView_;
    LayerCorners drawMaskCorners_{};
    LayerSize drawMaskSize_;
    LayerCorners corners_{};
    std::atomic<bool> gpuMasking_{true};
    float sourceRect_[4] = {0, 0, 0, 0};
    bool customSourceRect_ = false;
    std::shared_ptr<SharedPicture> sharedPicture_;
    std::array<Slot, kSlots> slots_;
    // Made on the first frame that asks for smoothing: loading the cascade takes a while.
    std::unique_ptr<SkinSmoother> skinSmoother_;
    std::atomic<bool> visible_{true};
    std::unique_ptr<IVideoEffects> effects_;
    mutable CriticalSection lock_;
    std::atomic<int32_t> x_{0};
    std::atomic<int32_t> y_{0};
    LayerSize size_{1280, 720};
    LayerSize nativeSize_;
};

}  // namespace vcapture
