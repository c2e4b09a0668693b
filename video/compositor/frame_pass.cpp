/*
 * Builds the picture of each active scene and hands it to that scene's renderers, all on one
 * thread under CanvasLock. A pass first settles a pending scene change, then composes and serves
 * one canvas after another. composeCanvas leaves its result either in the canvas's target or as a
 * picture lent by a layer, and serveRenderers picks between the two, so it has to follow the
 * compose of the same canvas. A running transition stays inside one pass and serves the previews
 * from its own loop.
 */
#include "video/compositor/frame_pass.h"

#include <new>

#include "base/auto_lock.h"
#include "base/logfile.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "platform/sys/clock.h"
#include "platform/sys/result_code.h"
#include "video/compositor/canvas.h"
#include "video/compositor/effects/effect_transition.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/video_threads.h"
#include "video/compositor/window_renderer.h"

namespace vcapture {

namespace {

using platform::gfx::ImageView;
using platform::gfx::RectF;

constexpr uint32_t kOpaqueBlack = 0xFF000000;
// Passes a scene change may wait for its transition before it completes without one.
constexpr uint32_t kMaxTransitionMisses = 20;
constexpr float kLoadingBlurDeviation = 20.0f;

// Draws the picture over the cleared target, at the origin and the picture's own size.
void DrawOverBlack(ImageView target, const platform::gfx::Surface& picture) {
    platform::gfx::Clear(target, kOpaqueBlack);
    const RectF rect = RectF::FromSize(picture.Width(), picture.Height());
    platform::gfx::DrawImage(target, rect, picture.View(), rect);
}

// Initialises the layer when it is not yet; draws it when it is.
void InitAndDraw(CMMFLayer* layer, ImageView target) {
    if (!layer->isInitialised()) CMMFLayer::init(layer);
    if (layer->isInitialised()) CMMFLayer::draw(layer, target);
}

bool HasSource(CVideoContext& context) {
    CVideoSources* sources = context.getSources();
    return sources && sources->size() > 0;
}

// Either context may be null, as a scene can start or stop without a counterpart.
void CompleteSceneChange(CVideoContext* s, CVideoContext* t) {
    if (s) s->setActive(true, true);
    if (t) t->setActive(false, true);
}

// Truncates to whole milliseconds: 30 frames per second give 33, 60 give 16.
uint32_t FrameIntervalMs() { return uint32_t(1000.0f / FrameRate()); }

}  // namespace

// The first effect with this exact name decides: if it is of another class the cast gives null,
// and later effects are not looked at.
CEffectTransition* FindTransition(IVideoEffects& effects) {
    for (IVideoEffect* effect : capture::CollectionRange(effects))
        if (std::string_view(effect->getName()) == "Transition") return dynamic_cast<CEffectTransition*>(effect);
    return nullptr;
}

FramePass::FramePass(platform::sys::Event& stop) : stop_(stop) {
    loadingBlur_.SetFloat(platform::gfx::props::gaussian_blur::kStandardDeviation, kLoadingBlurDeviation);
}

// transitionPass takes CanvasLock again on this thread, so the lock has to be re-entrant.
void FramePass::run() {
    CAutoLock lock(CanvasLock());
    WalkContextList(contexts_);
    CVideoContext* starting = contexts_.starting;
    transitionStep(starting, contexts_.stopping);
    // While a scene is starting nothing else is drawn: the transition served the previews.
    if (starting) return;
    for (CVideoContext* context : contexts_.active) {
        CMMFCanvas* canvas = context->getCanvas();
        if (!context->isActive() || !canvas || !canvas->deviceContext()) continue;
        composeCanvas(*canvas);
        if (context->isActive()) serveRenderers(*context);
        // serveRenderers returns early when there are no renderers, and is skipped for a scene no
        // longer active. Without this reset the lent layer would then stay locked.
        lent_.reset();
    }
}

// Settles or postpones a scene change. With both scenes present and a source in the new one the
// transition is tried; a new scene without sources is completed at once; a scene starting or
// stopping alone waits for the miss counter.
void FramePass::transitionStep(CVideoContext* s, CVideoContext* t) {
    if (!s && !t) return;
    if (s && t && HasSource(*s)) {
        // Counting from zero, the first 20 failed passes leave the change pending and the 21st
        // completes it without a transition.
        if (!transitionPass(*s, *t) && ++misses_ > kMaxTransitionMisses) {
            CompleteSceneChange(s, t);
            misses_ = 0;
        }
        return;
    }
    // For a lone context the counter is tested before it is raised: from zero, 21 passes wait and
    // the 22nd completes the change.
    if (misses_ > kMaxTransitionMisses || (s && !HasSource(*s))) {
        CompleteSceneChange(s, t);
        misses_ = 0;
        return;
    }
    ++misses_;
}

// Blocks until the effect reports its end or the thread is told to stop. The early returns leave
// both contexts as they were, so transitionStep can try again on the next pass; once the loop is
// left, the change is completed even if no frame was drawn.
bool FramePass::transitionPass(CVideoContext& s, CVideoContext& t) {
    CAutoLock lock(CanvasLock());
    CMMFCanvas* entering = s.getCanvas();
    CMMFCanvas* leaving = t.getCanvas();
    CEffectTransition* effect = entering && leaving ? FindTransition(*leaving->getEffects()) : nullptr;
    if (!effect) {
        g_logfile.PrintA("ERROR: Transition Effect not found.");
        return false;
    }
    // The loop below draws into both targets without updating targetBlack and targetLayer, from
    // which composeCanvas concludes that it may skip drawing.
    entering->forgetTarget();
    leaving->forgetTarget();
    targetUnchanged_ = false;
    const bool none = effect->selected() == "None";
    const CanvasSize size = entering->getSize();
    if (size.width <= 0 || size.height <= 0 || size.width > platform::gfx::Surface::kMaxSide ||
        size.height > platform::gfx::Surface::kMaxSide)
        return false;
    bool drawn = false;
    // The wait sets the pace: a negative result is the timeout of one frame interval and means
    // that the next frame is due. With "None" the first timeout ends the loop.
    while (platform::sys::Event::WaitAny({&stop_, &effect->finishedEvent()}, FrameIntervalMs()) < 0) {
        if (none) break;
        // Held for one frame only, so both canvases are free again during the wait.
        CAutoLock enteringLock(entering->ownLock());
        CAutoLock leavingLock(leaving->ownLock());
        try {
            // Both pictures are resized and released together, so the size of one stands for both.
            if (newPicture_.Size() != platform::gfx::SizeI{size.width, size.height}) {
                newPicture_.Resize(size.width, size.height);
                oldPicture_.Resize(size.width, size.height);
            }
        } catch (const std::bad_alloc&) {
            newPicture_.Release();
            oldPicture_.Release();
        }
        if (newPicture_.Empty() || oldPicture_.Empty()) return false;
        drawn = false;
        // A failed render skips the frame without advancing the effect, and the next interval
        // tries again.
        if (renderContextInto(&s, newPicture_) != 0 || renderContextInto(&t, oldPicture_) != 0) continue;
        if (entering->deviceContext()) {
            drawn = effect->DrawFrame({&newPicture_, &oldPicture_, entering->deviceContext(), FrameRate()});
            // The transition draws many frames inside one pass, each standing for its own time.
            SetPassTimeNs(platform::sys::MonotonicNs());
            serveRenderers(s);
        } else {
            // Nothing to draw into: count the frame so that the change still ends on time.
            effect->Advance();
        }
    }
    CompleteSceneChange(&s, &t);
    // Tells about the last round of the loop only; earlier frames may have been drawn even when
    // this is false.
    return drawn;
}

// Tries the cheapest way first: lend a layer's picture, leave a black target alone, redraw a
// single layer only if something changed, and only then compose everything. The collected layers,
// the notifier and chain_ decide which applies, so they are gathered before the first test.
void FramePass::composeCanvas(CMMFCanvas& canvas) {
    lent_.reset();
    targetUnchanged_ = false;
    platform::gfx::Surface* target = canvas.target();
    if (!target) return;
    const ImageView view = target->View();
    shown_.clear();
    for (ILayer* layer : capture::CollectionRange(*canvas.getLayers())) {
        auto* own = static_cast<CMMFLayer*>(layer);
        if (!own->isVisible()) continue;
        if (!own->isInitialised()) CMMFLayer::init(own);
        // A layer that cannot be initialised yet is left out and asked again on the next pass.
        if (own->isInitialised()) shown_.push_back(own);
    }
    CMMFLayer* notifier = NotifierPlaying() ? GetNotifierLayer() : nullptr;
    collectPostEffects(canvas);
    // A lone opaque layer of the canvas's size would only be copied into the target: the
    // renderers read its picture instead, and the target keeps what it held (every composed
    // pass writes all of it again).
    if (shown_.size() == 1 && !notifier && chain_.empty() && !canvas.isLoading()) {
        // Leaving here does not touch targetBlack or targetLayer; both stay true because the
        // target was not written.
        lent_ = CMMFLayer::lendWholePicture(shown_.front(), target->Size());
        if (lent_) {
            lentCanvas_ = &canvas;
            return;
        }
    }
    const bool empty = shown_.empty() && !notifier && chain_.empty() && !canvas.isLoading();
    // The first empty pass goes on to the clear further down and records a black target; the
    // following ones stop here.
    if (empty && canvas.targetBlack()) {
        targetUnchanged_ = true;
        return;
    }
    canvas.setTargetBlack(empty);
    if (shown_.size() == 1 && !notifier && chain_.empty() && !canvas.isLoading()) {
        // drawAlone returns false when the target already shows exactly this drawing.
        targetUnchanged_ = !CMMFLayer::drawAlone(shown_.front(), view, kOpaqueBlack, canvas.targetLayer());
        return;
    }
    // What follows overwrites the target. With the old key kept, a later drawAlone could take the
    // target for its own earlier drawing and skip it.
    canvas.targetLayer().reset();
    // The lowest layer drawn clears the target below it, unless it covers it opaquely.
    bool below = true;
    for (CMMFLayer* own : shown_) {
        if (below)
            CMMFLayer::drawOnBackground(own, view, kOpaqueBlack);
        else
            CMMFLayer::draw(own, view);
        below = false;
    }
    // No layer was drawn, so the target still holds the previous pass's picture.
    if (below) platform::gfx::Clear(view, kOpaqueBlack);
    if (notifier) InitAndDraw(notifier, view);
    // The post-effects run before the loading screen, so they do not alter its text.
    applyPostEffects(canvas);
    postPass(canvas);
}

int32_t FramePass::renderContextInto(CVideoContext* context, platform::gfx::Surface& picture) {
    CMMFCanvas* canvas = context ? context->getCanvas() : nullptr;
    if (!canvas || !canvas->deviceContext()) return 0;
    platform::gfx::Surface* target = canvas->target();
    if (!target) return int32_t(platform::sys::kResultFail);
    bool cleared = false;
    for (ILayer* layer : capture::CollectionRange(*canvas->getLayers())) {
        if (!layer->isVisible()) continue;
        // With no visible layer the target keeps its previous picture.
        if (!cleared) platform::gfx::Clear(target->View(), kOpaqueBlack);
        cleared = true;
        InitAndDraw(static_cast<CMMFLayer*>(layer), target->View());
    }
    collectPostEffects(*canvas);
    applyPostEffects(*canvas);
    // A smaller target leaves the rest of the picture transparent.
    if (target->Size() != picture.Size()) platform::gfx::Clear(picture.View(), 0);
    platform::gfx::CopyImage(target->View(), picture.View());
    return 0;
}

void FramePass::collectPostEffects(CMMFCanvas& canvas) {
    chain_.clear();
    for (IVideoEffect* effect : capture::CollectionRange(*canvas.getEffects())) {
        if (!effect->isEnabled()) continue;
        auto* d2d = dynamic_cast<CD2DEffect*>(effect);
        if (!d2d || !d2d->getEffectObject()) continue;
        // Runs on every pass, because callers change the property records in place.
        d2d->applyProperties();
        // The pointers belong to the effects in the list, so chain_ is filled anew before each
        // use.
        chain_.push_back(d2d->getEffectObject());
    }
}

void FramePass::applyPostEffects(CMMFCanvas& canvas) {
    platform::gfx::Surface* copy = canvas.copyPicture();
    // Without a copy picture the effects are left out and the target stays as composed.
    if (chain_.empty() || !copy) return;
    platform::gfx::Surface& target = *canvas.target();
    platform::gfx::CopyImage(target.View(), copy->View());
    canvas.deviceContext()->Chain().Apply(chain_, copy->View());
    DrawOverBlack(target.View(), *copy);
}

// The blur comes before the text, which therefore stays sharp. Without a copy picture the text is
// drawn over the unblurred target.
void FramePass::postPass(CMMFCanvas& canvas) {
    if (!canvas.isLoading()) return;
    platform::gfx::Surface& target = *canvas.target();
    if (platform::gfx::Surface* copy = canvas.copyPicture()) {
        platform::gfx::CopyImage(target.View(), copy->View());
        platform::gfx::Effect* effects[] = {&loadingBlur_};
        loadingChain_.Apply(effects, copy->View());
        DrawOverBlack(target.View(), *copy);
    }
    const int width = target.Width();
    const int height = target.Height();
    platform::gfx::TextStyle style;
    style.family = "Arial";
    // A target of 1280 x 720 gets size 64 and a text rectangle from 360 to 1080, so the text
    // begins at half height.
    style.size = float(width / 20);
    style.align = platform::gfx::TextAlign::Center;
    style.color = 0xFFFFFFFF;
    const float top = float(height / 2);
    platform::gfx::DrawText(target.View(), "Loading...", RectF{0, top, float(width), top + float(height)}, style);
}

void FramePass::serveRenderers(CVideoContext& context) {
    IVideoRenderers* renderers = context.getRenderers();
    CMMFCanvas* canvas = context.getCanvas();
    if (!renderers || !canvas) return;
    platform::gfx::Surface* target = canvas->target();
    platform::gfx::ConstImageView picture;
    // lentCanvas_ keeps its value after the picture is given back, so it counts only while lent_
    // is set.
    if (lent_ && lentCanvas_ == canvas)
        picture = lent_->view;
    else if (target)
        picture = target->View();
    for (IVideoRenderer* renderer : capture::CollectionRange(*renderers)) {
        if (!target) {
            // Without pictures the memory renderers still get frames of the canvas size, black.
            auto* memory = dynamic_cast<CMMFMemoryRenderer*>(renderer);
            const CanvasSize size = canvas->getSize();
            if (!memory || size.width <= 0 || size.height <= 0) continue;
            const size_t bytes = size_t(size.width) * size_t(size.height) * 3;
            try {
                // Grows only, and new bytes are zero, so one buffer serves canvases of different
                // sizes.
                if (fallbackFrame_.size() < bytes) fallbackFrame_.resize(bytes, 0);
            } catch (const std::bad_alloc&) {
                continue;
            }
            memory->deliverFallback(fallbackFrame_.data(), size.width, size.height);
        } else if (renderer->getKind() == kRendererWindow) {
            if (auto* window = dynamic_cast<CMMFWindowRenderer*>(renderer)) window->present(picture, targetUnchanged_);
        } else if (renderer->getKind() == kRendererMemory) {
            if (auto* memory = dynamic_cast<CMMFMemoryRenderer*>(renderer)) memory->deliver(*canvas, picture);
        }
    }
    // Frees the layer for its producer as soon as the last renderer has been served.
    lent_.reset();
}

}  // namespace vcapture
