/*
 * Holds a layer's picture between the producer that sends frames and the canvas pass that draws
 * them. sendFrame brings a frame to BGRA and upload writes it into a ring of slots, while a pass
 * calls init until the layer is ready and then draws or lends the slot chosen by takeSlot. Layers
 * of kind 4 and 5 show a shared picture instead, and a text source draws itself. lock_ guards the
 * pictures and the ring and is taken again in nested calls, so it must be re-entrant. Changes to
 * the picture raise pictureChanges_, by which drawAlone notices that it has to redraw.
 */
#include "video/compositor/layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "base/logfile.h"
#include "platform/gfx/convert.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/parallel.h"
#include "platform/gfx/pixel_ops.h"
#include "platform/sys/result_code.h"
#include "video/compositor/canvas.h"
#include "video/compositor/effects/layer_effects.h"
#include "video/compositor/effects/unsharp_effects.h"
#include "video/compositor/video_context.h"

namespace vcapture {

using platform::gfx::ImageView;
using platform::gfx::Surface;

namespace {

// Numbers start at 1 and are not reused, unlike addresses, so a draw key of a deleted layer cannot
// match a new one.
uint64_t NextLayerId() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace

bool ILayer::isEqual(const ILayer& other) const { return this == &other || name_ == other.name_; }

void ILayer::assign(const ILayer& other) { name_ = other.name_; }

CMMFLayer::CMMFLayer(CVideoContext* context)
    : context_(context), id_(NextLayerId()), effects_(std::make_unique<IVideoEffects>()) {
    // upload asks for flip as index 0 and mirror as index 1, so these two must stay first and in
    // this order.
    effects_->add(new CD2DEffectFlip());
    effects_->add(new CD2DEffectMirror());
}

CMMFLayer::~CMMFLayer() { deInit(this); }

// Takes no lock, so moving a layer does not wait for a running upload or draw.
void CMMFLayer::setPosition(const LayerPoint& position) {
    x_.store(position.x);
    y_.store(position.y);
}

LayerPoint CMMFLayer::getPosition() const { return {x_.load(), y_.load()}; }

void CMMFLayer::setSize(const LayerSize& size) {
    CAutoLock lock(lock_);
    size_ = size;
}

LayerSize CMMFLayer::getSize() const {
    CAutoLock lock(lock_);
    return size_;
}

// Hiding frees the slots and drops the shared picture. Showing only sets the flag; the next pass
// initialises the layer again, and kinds 4 and 5 first need a new setSharedPicture.
void CMMFLayer::setVisible(bool visible) {
    if (!visible) deInit(this);
    visible_.store(visible);
}

// The layer's index in its canvas's list; 0 without a canvas. A layer missing from the list is
// an error of the caller, reported like any out-of-range access of the list.
int32_t CMMFLayer::getZOrder() const {
    CMMFCanvas* canvas = context_ ? context_->getCanvas() : nullptr;
    if (!canvas) return 0;
    ILayers& layers = *canvas->getLayers();
    const int32_t count = layers.size();
    for (int32_t i = 0; i < count; ++i)
        if (layers.at(i) == this) return i;
    if (count == 0) return 0;
    layers.at(count);  // throws the collection's out-of-range error
    return 0;
}

// Moves the layer by exchanging neighbours, so the others keep their order: from 0 to 2 in A B C D
// gives B C A D, where one exchange of 0 and 2 would give C B A D. A layer missing from the list
// throws in getZOrder, before anything is exchanged.
void CMMFLayer::setZOrder(int32_t index) {
    CMMFCanvas* canvas = context_ ? context_->getCanvas() : nullptr;
    if (!canvas) return;
    CAutoLock lock(CanvasLock());
    ILayers& layers = *canvas->getLayers();
    CVideoSources* sources = context_->getSources();
    // Exchanges beyond the list do nothing, so the walk stops at its ends.
    const int32_t target = std::clamp(index, 0, std::max(0, layers.size() - 1));
    int32_t cur = getZOrder();
    // Sources and layers keep one order: every exchange happens in both lists.
    while (cur != target) {
        const int32_t next = cur < target ? cur + 1 : cur - 1;
        layers.swap(cur, next);
        if (sources) sources->swap(cur, next);
        cur = next;
    }
}

void CMMFLayer::removeFromCanvas() {
    CMMFCanvas* canvas = context_ ? context_->getCanvas() : nullptr;
    if (!canvas) return;
    CAutoLock lock(CanvasLock());
    ILayers& layers = *canvas->getLayers();
    // Only a layer in the list is removed (the notifier's layer is in none).
    for (int32_t i = 0; i < layers.size(); ++i) {
        if (layers.at(i) == this) {
            layers.remove(i);
            return;
        }
    }
}

void CMMFLayer::setCornerRadii(const LayerCorners& corners) {
    CAutoLock lock(lock_);
    corners_ = corners;
    // Other changes need no release here, because drawMask compares the radii it was built for.
    if (!anyCorner()) releaseDrawMask();
}

LayerCorners CMMFLayer::getCornerRadii() const {
    CAutoLock lock(lock_);
    return corners_;
}

bool CMMFLayer::anyCorner() const {
    return std::any_of(corners_.begin(), corners_.end(), [](int32_t v) { return v != 0; });
}

bool CMMFLayer::effectEnabled(int32_t index) const {
    // The list can be shorter than the caller expects; a missing effect counts as disabled.
    return index < effects_->size() && effects_->at(index)->isEnabled();
}

void CMMFLayer::setSourceRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    CAutoLock lock(lock_);
    sourceRect_[0] = float(x);
    sourceRect_[1] = float(y);
    sourceRect_[2] = float(width);
    sourceRect_[3] = float(height);
    // A rectangle over the whole native picture is not custom and follows later size changes. With
    // a native size of 1920 x 1080, a width of 960 is custom and stays. The comparison is 64-bit
    // so that a large unsigned value cannot turn into a matching negative one.
    customSourceRect_ = !(x == 0 && y == 0 && int64_t(width) == nativeSize_.width &&
                          int64_t(height) == nativeSize_.height);
}

std::array<int32_t, 4> CMMFLayer::getSourceRect() const {
    CAutoLock lock(lock_);
    return {int32_t(sourceRect_[0]), int32_t(sourceRect_[1]), int32_t(sourceRect_[2]), int32_t(sourceRect_[3])};
}

void CMMFLayer::setNativeSize(const LayerSize& size) {
    CAutoLock lock(lock_);
    nativeSize_ = size;
    if (!customSourceRect_) {
        sourceRect_[0] = sourceRect_[1] = 0;
        sourceRect_[2] = float(size.width);
        sourceRect_[3] = float(size.height);
    }
}

LayerSize CMMFLayer::getNativeSize() const {
    CAutoLock lock(lock_);
    return nativeSize_;
}

void CMMFLayer::setSharedPicture(std::shared_ptr<SharedPicture> picture) {
    CAutoLock lock(lock_);
    // Makes drawAlone redraw even if everything else about the layer is the same.
    ++pictureChanges_;
    sharedPicture_ = std::move(picture);
}

bool CMMFLayer::isInitialised() const {
    CAutoLock lock(lock_);
    return initialised_;
}

void CMMFLayer::sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                          const FrameMask* mask) {
    if (!pixels || width <= 0 || height <= 0 || width > Surface::kMaxSide || height > Surface::kMaxSide) return;
    if (format != kPixelBgr24 && format != kPixelBgra32) return;
    // The lock covers the whole call: the conversion buffer and the rounded mask are the layer's
    // own, and two producers of one layer (a loading animation and the live picture) must not
    // use them at the same time.
    CAutoLock lock(lock_);
    // The first frame sets the native size when nobody has, and the source rectangle then covers
    // all of it.
    if (nativeSize_.width == 0) {
        nativeSize_ = {width, height};
        sourceRect_[0] = sourceRect_[1] = 0;
        sourceRect_[2] = float(width);
        sourceRect_[3] = float(height);
        customSourceRect_ = false;
        conversion_.Release();
    }
    if (format == kPixelBgr24) {
        if (nativeSize_ != LayerSize{width, height}) {
            nativeSize_ = {width, height};
            conversion_.Release();
        }
        try {
            conversion_.Resize(width, height);
        } catch (const std::bad_alloc&) {
            return;
        }
        ImageView view = conversion_.View();
        // Rows are read as width x 3 bytes with nothing between them; BGRA rows below as width x
        // 4.
        platform::gfx::ExpandBgrToBgra(pixels, ptrdiff_t(width) * 3, width, height, view);
        const cv::Mat* own = mask ? &mask->matrix : nullptr;
        // A mask of another size or depth is ignored and the frame passes whole. Of a mask with
        // several channels only the first is read.
        if (own && own->cols == width && own->rows == height && own->depth() == CV_8U) {
            // Hidden pixels become transparent black, as premultiplied pictures want.
            const int step = own->channels();
            for (int y = 0; y < height; ++y) {
                const uint8_t* m = own->ptr<uint8_t>(y);
                uint32_t* row = reinterpret_cast<uint32_t*>(view.Row(y));
                for (int x = 0; x < width; ++x)
                    if (m[x * step] == 0) row[x] = 0;
            }
        }
        // No corner mask goes along for BGR frames; their corners are cut in drawLocked while
        // gpuMasking_ is set.
        upload(view.data, view.stride, width, height, nullptr);
        return;
    }
    const cv::Mat* corners = nullptr;
    if (mask && mask->rounded && anyCorner()) {
        // The corners are now cut into the pixels themselves, so drawLocked must not mask them
        // again.
        gpuMasking_.store(false);
        corners = &roundedMask_.Get(width, height, {corners_[0], corners_[1], corners_[2], corners_[3]});
    }
    upload(pixels, ptrdiff_t(width) * 4, width, height, corners);
}

// Copies one BGRA picture into the next free slot. Flip and mirror (and the rounded corners, in
// the caller's coordinates) are applied while copying: the caller's pixels are only read.
void CMMFLayer::upload(const uint8_t* pixels, ptrdiff_t stride, int32_t width, int32_t height,
                       const cv::Mat* cornerMask) {
    // Chosen before writeCount_ moves on: the count names the next slot to write, and the newest
    // picture lies one behind it.
    Slot& slot = slots_[writeCount_ % kSlots];
    if (writeCount_ - readCount_ >= 4) return;  // ring full: newer pictures already wait in it
    if (!initialised_ || slot.frame.Empty() || slot.frame.Size() != platform::gfx::SizeI{width, height}) {
        // No slot takes the picture yet, or the source changed its picture size: the next pass
        // makes slots of this size and starts them with this picture. A source that sends only
        // when its picture changes (a still page) would otherwise stay unseen until it does.
        keepUntilSlotsExist(pixels, stride, width, height, cornerMask != nullptr);
        if (nativeSize_ != LayerSize{width, height}) {
            nativeSize_ = {width, height};
            if (initialised_) deInit(this);
        }
        return;
    }
    // Counting before the copy is done is possible because both callers hold lock_ until upload
    // returns, so no draw sees a half-written slot.
    ++writeCount_;
    ++pictureChanges_;
    // Read once for the whole picture, so that the bands agree even if an effect is switched
    // during the copy.
    const bool flip = effectEnabled(0);
    const bool mirror = effectEnabled(1);
    const size_t rowBytes = size_t(width) * 4;
    // Each row is checked for transparency while it is still in the cache, so that drawing an
    // opaque frame needs no pass of its own.
    std::atomic<bool> opaque{true};
    platform::gfx::ParallelRows(height, [&](int y0, int y1) {
        bool bandOpaque = true;
        for (int y = y0; y < y1; ++y) {
            // With flip and a height of 4, target row 0 reads source row 3. The mask row uses the
            // same index, so the cut corners turn with the picture.
            const int sy = flip ? height - 1 - y : y;
            const uint32_t* src = reinterpret_cast<const uint32_t*>(pixels + stride * sy);
            uint32_t* dst = reinterpret_cast<uint32_t*>(slot.frame.Row(y));
            const uint8_t* m = cornerMask ? cornerMask->ptr<uint8_t>(sy) : nullptr;
            if (!mirror && !m) {
                std::memcpy(dst, src, rowBytes);
            } else {
                for (int x = 0; x < width; ++x) {
                    const int sx = mirror ? width - 1 - x : x;
                    // The rounded mask has three channels, hence the factor 3; a zero in the first
                    // hides the pixel.
                    dst[x] = (m && m[3 * sx] == 0) ? 0u : src[sx];
                }
            }
            // After the first transparent row the band is settled and its remaining rows are not
            // scanned.
            bandOpaque = bandOpaque && platform::gfx::detail::RowOpaque(slot.frame.Row(y), width);
        }
        // Bands only ever store false, so their order does not matter.
        if (!bandOpaque) opaque.store(false, std::memory_order_relaxed);
    });
    slot.opaque = opaque.load();
    // Needs the finished pixels of the slot, so it follows the copy.
    smoothSkin(slot);
    slot.state = 1;
}

// Keeps one picture, the latest. The pixels are stored as they came, without flip, mirror or
// corners, because uploadKept sends them through upload, which applies these; applying them here
// too would do it twice.
void CMMFLayer::keepUntilSlotsExist(const uint8_t* pixels, ptrdiff_t stride, int32_t width, int32_t height,
                                    bool rounded) {
    try {
        kept_.Resize(width, height);
    } catch (const std::bad_alloc&) {
        kept_.Release();
        return;
    }
    for (int y = 0; y < height; ++y) std::memcpy(kept_.Row(y), pixels + stride * y, size_t(width) * 4);
    keptRounded_ = rounded;
}

void CMMFLayer::uploadKept() {
    if (kept_.Empty()) return;
    // Moved out first: upload may put its input into kept_ again, which would resize the buffer it
    // is reading from.
    const platform::gfx::Surface kept = std::move(kept_);
    kept_ = {};
    // A picture kept for an earlier native size does not fit the new slots and is dropped.
    if (kept.Size() != platform::gfx::SizeI{nativeSize_.width, nativeSize_.height}) return;
    const cv::Mat* corners = nullptr;
    // The corners are cut with the present radii, which may have changed since the picture was
    // kept.
    if (keptRounded_ && anyCorner())
        corners = &roundedMask_.Get(kept.Width(), kept.Height(), {corners_[0], corners_[1], corners_[2], corners_[3]});
    upload(kept.Data(), kept.Stride(), kept.Width(), kept.Height(), corners);
}

void CMMFLayer::smoothSkin(Slot& slot) {
    // The slot may still carry the mark of the picture it held before.
    slot.smoothed = false;
    const int32_t kind = kind_.load();
    if (kind != 1 && kind != 2) return;
    CMMFCanvas* canvas = context_ ? context_->getCanvas() : nullptr;
    const CD2DEffectSkinBlur* effect = canvas ? canvas->getSkinSmoothing() : nullptr;
    if (!effect || effect->getProperties().empty()) return;
    const int32_t radius = effect->getProperties().front().value;
    // The smoother and its face detector are created only once a usable radius is set. After that
    // Process is called for any radius and decides itself whether there is an overlay.
    if ((radius < 1 || radius > SkinSmoother::kMaxRadius) && !skinSmoother_) return;
    try {
        if (!skinSmoother_)
            skinSmoother_ = std::make_unique<SkinSmoother>(std::make_unique<skin::CascadeFaceDetector>());
        slot.smoothed = skinSmoother_->Process(slot.frame.View(), radius, slot.overlay);
    } catch (const std::bad_alloc&) {
        // Running out of memory costs only the smoothing; the plain frame is still shown.
        slot.smoothed = false;
    }
}

// Makes the layer drawable and returns true at once when it already is. A false result is normal
// before the first picture: passes call again while the layer stays visible and uninitialised.
bool CMMFLayer::init(CMMFLayer* layer) {
    CAutoLock lock(layer->lock_);
    if (layer->initialised_) return true;
    ++layer->pictureChanges_;
    const int32_t kind = layer->kind_.load();
    const bool shared = kind == 4 || kind == 5;
    if (!shared && (layer->nativeSize_.width == 0 || layer->nativeSize_.height == 0)) return false;
    // A capture source that has not shared its picture yet is asked again on the next pass,
    // without a log line every frame.
    if (shared && !layer->sharedPicture_) return false;
    g_logfile.PrintA("%s: start initializing layer", "vcapture::CMMFLayer::init");
    if (shared) {
        platform::gfx::SizeI size;
        {
            // Held just to read the size; drawing takes this lock again for itself.
            std::lock_guard<std::mutex> pictureLock(layer->sharedPicture_->lock);
            size = layer->sharedPicture_->picture.Size();
        }
        if (size.width <= 0 || size.height <= 0) {
            g_logfile.PrintA("%s: error opening shared resource: 0x%08X", "vcapture::CMMFLayer::init",
                             platform::sys::kResultFail);
            return false;
        }
        layer->nativeSize_ = {size.width, size.height};
        layer->sourceRect_[0] = layer->sourceRect_[1] = 0;
        layer->sourceRect_[2] = float(size.width);
        layer->sourceRect_[3] = float(size.height);
        layer->initialised_ = true;
        // A shared picture fills no slot. Marking slot 0, which is read while readCount_ is 0,
        // lets the layer pass the state check in drawLocked.
        layer->slots_[0].state = 1;
    } else {
        for (Slot& slot : layer->slots_) {
            try {
                slot.frame.Resize(layer->nativeSize_.width, layer->nativeSize_.height);
                platform::gfx::Clear(slot.frame.View(), 0);
            } catch (const std::bad_alloc&) {
                // Some slots may already have their picture; this gives them back, so a later pass
                // starts from nothing.
                deInit(layer);
                g_logfile.PrintA("%s: error creating surface: 0x%08X", "vcapture::CMMFLayer::init",
                                 platform::sys::kResultFail);
                return false;
            }
            layer->initialised_ = true;
        }
        // Fresh slots hold nothing to show: the ring starts empty.
        layer->readCount_ = layer->writeCount_;
        // Must come after initialised_ is set and the ring is emptied, as upload would otherwise
        // keep the picture again or find the ring full.
        layer->uploadKept();
    }
    g_logfile.PrintA("%s: done initializing", "vcapture::CMMFLayer::init");
    return layer->initialised_;
}

// May be called on a layer that was never initialised. kept_ is left alone, because upload stores
// the new picture there just before calling this on a size change.
void CMMFLayer::deInit(CMMFLayer* layer) {
    CAutoLock lock(layer->lock_);
    ++layer->pictureChanges_;
    for (Slot& slot : layer->slots_) {
        slot.frame.Release();
        slot.overlay.Release();
        slot.smoothed = false;
    }
    layer->initialised_ = false;
    g_logfile.PrintA("%s: Releasing interfaces.", "vcapture::CMMFLayer::deInit");
    layer->sharedPicture_.reset();
    g_logfile.PrintA("%s: Done releasing interfaces.", "vcapture::CMMFLayer::deInit");
}

void CMMFLayer::draw(CMMFLayer* layer, ImageView target) {
    CAutoLock lock(layer->lock_);
    layer->drawLocked(target, nullptr);
}

void CMMFLayer::drawOnBackground(CMMFLayer* layer, ImageView target, uint32_t background) {
    CAutoLock lock(layer->lock_);
    layer->drawLocked(target, &background);
}

bool CMMFLayer::drawAlone(CMMFLayer* layer, ImageView target, uint32_t background,
                          std::optional<LayerDrawKey>& targetKey) {
    CAutoLock lock(layer->lock_);
    return layer->drawLocked(target, &background, &targetKey);
}

// Tells whether the drawing would replace every target pixel, so that clearing first can be
// spared. Callers must already hold the shared picture's lock when there is one, since its pixels
// and flag are read here.
bool CMMFLayer::coversOpaquely(const Slot& slot, const LayerPoint& position, ImageView target) const {
    // Text, an empty slot and corners cut while drawing all let the background show through.
    if (textSource_.load() || slot.state != 1 || (anyCorner() && gpuMasking_.load())) return false;
    const Surface& picture = sharedPicture_ ? sharedPicture_->picture : slot.frame;
    if (!(sharedPicture_ ? sharedPicture_->opaque : slot.opaque) || picture.Empty()) return false;
    // Whole pixels of the picture onto a rectangle holding the target: every target pixel maps
    // into the picture.
    const float* s = sourceRect_;
    for (int i = 0; i < 4; ++i)
        if (std::floor(s[i]) != s[i]) return false;
    const bool inside = s[0] >= 0 && s[1] >= 0 && s[2] > 0 && s[3] > 0 && s[0] + s[2] <= float(picture.Width()) &&
                        s[1] + s[3] <= float(picture.Height());
    // At x -10 a layer 1940 wide reaches 1930 and covers a target of 1920. The sums are 64-bit so
    // that extreme positions cannot overflow.
    return inside && position.x <= 0 && position.y <= 0 && int64_t(position.x) + size_.width >= target.width &&
           int64_t(position.y) + size_.height >= target.height;
}

// Moves on by one picture per call and stays on the newest once it is reached: with 4 written and
// readCount_ 0, successive calls return pictures 1, 2, 3 and then 3 again. A short burst of frames
// is thus shown in order.
const CMMFLayer::Slot& CMMFLayer::takeSlot() {
    if (!customSourceRect_ && (sourceRect_[2] != float(nativeSize_.width) || sourceRect_[3] != float(nativeSize_.height))) {
        sourceRect_[2] = float(nativeSize_.width);
        sourceRect_[3] = float(nativeSize_.height);
    }
    if (writeCount_ - readCount_ >= 2) ++readCount_;
    return slots_[readCount_ % kSlots];
}

// On success the result carries the layer's lock and the shared picture's lock, so the producer
// waits until the caller lets it go. Each empty return releases both at once.
std::optional<LentPicture> CMMFLayer::lendWholePicture(CMMFLayer* layer, platform::gfx::SizeI target) {
    LentPicture lent;
    lent.layerLock_ = std::unique_lock<CriticalSection>(layer->lock_);
    if (!layer->initialised_) return std::nullopt;
    const Slot& slot = layer->takeSlot();
    // The picture alone would lose the skin smoothing drawn over it.
    if (slot.smoothed) return std::nullopt;
    // Taken after the layer's lock, as in init and drawLocked; the opposite order could deadlock
    // with them.
    if (layer->sharedPicture_) lent.pictureLock_ = std::unique_lock<std::mutex>(layer->sharedPicture_->lock);
    const Surface& picture = layer->sharedPicture_ ? layer->sharedPicture_->picture : slot.frame;
    const LayerPoint pos = layer->getPosition();
    // Only the sizes are read from this view, so it needs no pixels.
    const ImageView whole{nullptr, target.width, target.height, 0};
    // Covering the target opaquely with whole pixels at the same size is a plain copy.
    const bool copy = layer->coversOpaquely(slot, pos, whole) && picture.Size() == target && pos.x == 0 &&
                      pos.y == 0 && layer->size_ == LayerSize{target.width, target.height} &&
                      layer->sourceRect_[0] == 0 && layer->sourceRect_[1] == 0 &&
                      layer->sourceRect_[2] == float(target.width) && layer->sourceRect_[3] == float(target.height);
    if (!copy) return std::nullopt;
    lent.view = picture.View();
    return lent;
}

// Draws the current picture, over a cleared background if one is given. Returns false only when
// targetKey shows that the target already holds this very drawing; leaving out an empty or hidden
// layer still returns true, as the background may have been cleared.
bool CMMFLayer::drawLocked(ImageView target, const uint32_t* background, std::optional<LayerDrawKey>* targetKey) {
    const Slot& slot = takeSlot();
    const LayerPoint pos = getPosition();
    // The capture source replaces the shared pixels only between whole draws.
    std::unique_lock<std::mutex> pictureLock;
    if (sharedPicture_) pictureLock = std::unique_lock<std::mutex>(sharedPicture_->lock);
    if (targetKey) {
        // A text source draws what it holds at the moment (blinking, its own picture changes).
        std::optional<LayerDrawKey> key;
        if (!textSource_.load())
            key = LayerDrawKey{id_,
                               pictureChanges_,
                               sharedPicture_ ? sharedPicture_->serial : 0,
                               readCount_,
                               pos,
                               size_,
                               {sourceRect_[0], sourceRect_[1], sourceRect_[2], sourceRect_[3]},
                               corners_,
                               anyCorner() && gpuMasking_.load(),
                               background ? *background : 0,
                               target.data,
                               target.width,
                               target.height};
        // A text source has no key, so it is drawn each time and also clears the stored key for
        // whatever is drawn next.
        if (key && *targetKey == key) return false;
        *targetKey = key;
    }
    // Comes after the key test, because a skipped draw must leave the target untouched.
    if (background && !coversOpaquely(slot, pos, target)) platform::gfx::Clear(target, *background);

    if (ILayerText* text = textSource_.load()) {
        // A text source needs no filled slot. While hidden it leaves just the background.
        if (textShown_.load() && visible_.load()) text->drawText(*this, target);
        return true;
    }
    if (slot.state != 1) return true;

    const platform::gfx::RectF dst{float(pos.x), float(pos.y), float(pos.x) + float(size_.width),
                                   float(pos.y) + float(size_.height)};
    const platform::gfx::RectF src{sourceRect_[0], sourceRect_[1], sourceRect_[0] + sourceRect_[2],
                                   sourceRect_[1] + sourceRect_[3]};
    platform::gfx::DrawOptions options;
    if (anyCorner() && gpuMasking_.load()) {
        try {
            // Applies only when corners are cut here; a small layer without corners is still
            // drawn.
            if (size_.width < 5 || size_.height < 5) return true;
            options.mask = drawMask(size_);
            if (!options.mask) return true;
        } catch (...) {
            // A failure while building the mask costs this layer its drawing, not the whole pass.
            g_logfile.PrintA("Unknown exception while processing MMFLayer frame with corenerRadius.");
            return true;
        }
    }
    // Where the source rectangle reaches past the picture the raster draws nothing: that part
    // of the layer stays transparent.
    options.sourceOpaque = sharedPicture_ ? sharedPicture_->opaque : slot.opaque;
    if (sharedPicture_) {
        platform::gfx::DrawImage(target, dst, sharedPicture_->picture.View(), src, options);
    } else if (!slot.frame.Empty()) {
        platform::gfx::DrawImage(target, dst, slot.frame.View(), src, options);
        if (slot.smoothed) drawOverlay(slot, target, dst, src, options);
    }
    return true;
}

// The overlay covers the whole frame at its own, smaller size: the source rectangle is scaled to it.
void CMMFLayer::drawOverlay(const Slot& slot, ImageView target, const platform::gfx::RectF& dst,
                            const platform::gfx::RectF& src, const platform::gfx::DrawOptions& frameOptions) const {
    // With a frame 1280 wide and an overlay 640 wide, sx is 0.5 and a source from 320 to 960
    // becomes 160 to 480.
    const float sx = float(slot.overlay.Width()) / float(slot.frame.Width());
    const float sy = float(slot.overlay.Height()) / float(slot.frame.Height());
    const platform::gfx::RectF overlaySrc{src.left * sx, src.top * sy, src.right * sx, src.bottom * sy};
    platform::gfx::DrawOptions options = frameOptions;
    // The copied flag describes the frame, not the overlay. The mask in the options stays, so the
    // overlay gets the same corners.
    options.sourceOpaque = false;
    options.interpolation = platform::gfx::Interpolation::Cubic;
    platform::gfx::DrawImage(target, dst, slot.overlay.View(), overlaySrc, options);
}

// Returns a mask of one byte per pixel, 0 for hidden and 255 for shown, rebuilt only when radii or
// size differ from the last one. The pointer refers to a member and is good until the next rebuild
// or release.
const platform::gfx::MaskView* CMMFLayer::drawMask(const LayerSize& size) {
    if (drawMaskPixels_.empty() || drawMaskCorners_ != corners_ || drawMaskSize_ != size) {
        // Emptied first, so that a failure on the way leaves no old mask that looks current.
        releaseDrawMask();
        const cv::Mat& rounded = roundedMask_.Get(size.width, size.height, {corners_[0], corners_[1], corners_[2], corners_[3]});
        if (rounded.empty()) return nullptr;
        drawMaskPixels_.resize(size_t(size.width) * size_t(size.height));
        for (int y = 0; y < size.height; ++y) {
            const uint8_t* m = rounded.ptr<uint8_t>(y);
            uint8_t* d = drawMaskPixels_.data() + size_t(y) * size_t(size.width);
            for (int x = 0; x < size.width; ++x) d[x] = m[3 * x] == 0 ? 0 : 255;
        }
        drawMaskView_ = {drawMaskPixels_.data(), size.width, size.height, size.width};
        drawMaskCorners_ = corners_;
        drawMaskSize_ = size;
    }
    return &drawMaskView_;
}

void CMMFLayer::releaseDrawMask() {
    // The swap gives the memory back, where clear() would keep the capacity. The view points into
    // it and is reset along with it.
    std::vector<uint8_t>().swap(drawMaskPixels_);
    drawMaskView_ = {};
}

}  // namespace vcapture
