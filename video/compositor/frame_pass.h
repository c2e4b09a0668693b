#pragma once
// One pass of the canvas thread: deletes the contexts marked for deletion, advances a pending
// scene transition, composes every active canvas (layers, the notifier's overlay, the
// post-effects, the loading screen) and serves the scenes' renderers. The object keeps what
// lives from pass to pass: the transition miss counter and the scratch pictures.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/effect.h"
#include "platform/gfx/effect_chain.h"
#include "platform/gfx/image.h"
#include "platform/sys/event.h"
#include "video/compositor/video_context.h"

namespace vcapture {

class CEffectTransition;

class FramePass {
public:
    // The stop event of the canvas thread: it also ends a running transition.
    explicit FramePass(platform::sys::Event& stop);

    // One pass under CanvasLock.
    void run();

    // The transition step of a pass for the first starting (s) and stopping (t) context.
    void transitionStep(CVideoContext* s, CVideoContext* t);
    // Plays the transition from t to s on s's canvas; true when its last frame was drawn.
    bool transitionPass(CVideoContext& s, CVideoContext& t);
    uint32_t misses() const { return misses_; }

    // Composes the canvas: layers and the notifier overlay, post-effects, loading screen. A
    // canvas showing one opaque layer of its own size is not drawn: its renderers are served
    // from the layer's picture, whose lock is held until serveRenderers or the next compose.
    void composeCanvas(CMMFCanvas& canvas);
    // Composes the context's canvas (its layers and post-effects only) and copies the result
    // into the picture. 0, or the failure code.
    int32_t renderContextInto(CVideoContext* context, platform::gfx::Surface& picture);
    // Serves the context's renderers with its canvas's picture (or the layer's picture the
    // compose of that canvas lent), then gives the lent picture back.
    void serveRenderers(CVideoContext& context);

private:
    // The enabled post-effects of the canvas with their objects, in list order, into chain_.
    void collectPostEffects(CMMFCanvas& canvas);
    // Runs the collected post-effects over the canvas's target.
    void applyPostEffects(CMMFCanvas& canvas);
    // The loading screen over the composed target.
    void postPass(CMMFCanvas& canvas);

    platform::sys::Event& stop_;
    uint32_t misses_ = 0;
    PassContexts contexts_;
    std::vector<platform::gfx::Effect*> chain_;
    std::vector<CMMFLayer*> shown_;
    std::optional<LentPicture> lent_;
    CMMFCanvas* lentCanvas_ = nullptr;
    // The pass left the target as the previous one did: the previews need not be drawn again.
    bool targetUnchanged_ = false;
    platform::gfx::Effect loadingBlur_{platform::gfx::EffectKind::GaussianBlur};
    platform::gfx::EffectChain loadingChain_;
    platform::gfx::Surface newPicture_;
    platform::gfx::Surface oldPicture_;
    std::vector<uint8_t> fallbackFrame_;
};

// The transition effect of a post-effect list; null when there is none.
CEffectTransition* FindTransition(IVideoEffects& effects);

}  // namespace vcapture
