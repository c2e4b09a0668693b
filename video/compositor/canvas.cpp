/*
 * Keeps the size, pictures, histogram switch and snapshot request a composition pass reads, and
 * changes them under the process-wide CanvasLock so that they do not shift in the middle of a
 * pass. A new size is stored at once, but the pictures are rebuilt only when a drawing context
 * exists. The snapshot path is a one-slot mailbox: a later request replaces one not yet taken, and
 * taking it empties the slot.
 */
#include "video/compositor/canvas.h"

#include <cmath>
#include <new>

#include "video/compositor/post_effects.h"
#include "video/compositor/video_threads.h"

namespace vcapture {

namespace {
std::atomic<int32_t> g_canvasCount{0};
}

CriticalSection& CanvasLock() {
    static CriticalSection* lock = new CriticalSection;  // never deleted: ending threads may still take it
    return *lock;
}

CMMFCanvas::CMMFCanvas(CVideoContext* context) : effects_(std::make_unique<IVideoEffects>()), context_(context) {
    g_canvasCount.fetch_add(1);
    skinSmoothing_ = AddPostEffects(*effects_);
    StartVideoThreads();
}

CMMFCanvas::~CMMFCanvas() {
    // Effects refer to the drawing context: they go first.
    effects_->clear();
    effects_.reset();
    // fetch_sub returns the count before the subtraction, so 1 marks the last canvas; with two
    // alive, the first to go reads 2 and leaves the threads running.
    if (g_canvasCount.fetch_sub(1) == 1) StopVideoThreads();
    deviceContext_.reset();
    layers_.clear();
}

int32_t CMMFCanvas::canvasCount() { return g_canvasCount.load(); }

void CMMFCanvas::setSize(const CanvasSize& size) {
    CAutoLock lock(CanvasLock());
    size_ = size;
    if (deviceContext_) makePictures();
}

CanvasSize CMMFCanvas::getSize() const {
    CAutoLock lock(CanvasLock());
    return size_;
}

void CMMFCanvas::makePictures() {
    forgetTarget();
    // The old pictures go first, so a refused size or a failed allocation leaves none of the
    // previous size behind.
    target_.Release();
    copy_.Release();
    readBack_.Release();
    // The context must not keep a view of the target just released.
    deviceContext_->SetTarget({});
    if (size_.width <= 0 || size_.height <= 0 || size_.width > platform::gfx::Surface::kMaxSide ||
        size_.height > platform::gfx::Surface::kMaxSide)
        return;
    try {
        readBack_.Resize(size_.width, size_.height);
        copy_.Resize(size_.width, size_.height);
        target_.Resize(size_.width, size_.height);
    } catch (const std::bad_alloc&) {
        // The pass skips the steps whose pictures are missing.
    }
    deviceContext_->SetTarget(target_.Empty() ? platform::gfx::ImageView{} : target_.View());
}

void CMMFCanvas::setFrameRate(float rate) {
    // NaN compares false with both bounds, so the range test alone would let it through.
    if (!std::isfinite(rate) || rate < 1.0f || rate > 120.0f) return;
    StoreFrameRate(rate);
}

float CMMFCanvas::getFrameRate() const { return FrameRate(); }

void CMMFCanvas::setHistogram(int32_t mode, uint32_t on) {
    CAutoLock lock(CanvasLock());
    histogramMode_.store(mode);
    histogramOn_.store(on);
}

// Bits above the low byte do not count: 0x100 reads as off, 0x101 as on.
bool CMMFCanvas::histogramOn() const { return (histogramOn_.load() & 0xFF) != 0 && histogramMode_.load() == 1; }

void CMMFCanvas::setSnapshotPath(const char* path) {
    CAutoLock lock(CanvasLock());
    snapshotPath_ = path ? path : "";
}

std::string CMMFCanvas::takeSnapshotPath() {
    CAutoLock lock(CanvasLock());
    std::string path;
    path.swap(snapshotPath_);
    return path;
}

bool CMMFCanvas::snapshotPending() const {
    CAutoLock lock(CanvasLock());
    return !snapshotPath_.empty();
}

}  // namespace vcapture
