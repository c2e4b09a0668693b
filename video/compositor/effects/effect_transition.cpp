/*
 * Animates the change from one scene picture to the next, one frame per call. DrawFrame looks up
 * the chosen kind, has PlanTransitionFrame work out opacities and rectangles, draws both pictures
 * and advances the counter; Advance counts without drawing. Both end a run through finish, which
 * restarts the counter and signals the event.
 */
#include "video/compositor/effects/effect_transition.h"

#include <algorithm>

#include "base/auto_lock.h"
#include "platform/gfx/draw.h"
#include "video/compositor/canvas.h"

namespace vcapture {

namespace {

// The index of each name is its TransitionKind value, so the order must match that enum.
const char* const kItems[] = {"None", "Cross-Fade", "Fade-Out", "Fade-In", "Swap"};
constexpr int32_t kItemCount = int32_t(std::size(kItems));

// The top edges of the two pictures of a "Swap": one pair for the process, touched only by the
// canvas thread.
float g_swapOldTop = 0;
float g_swapNewTop = 0;

}  // namespace

const char* TransitionItemName(int32_t index) {
    return index > 0 && index < kItemCount ? kItems[index] : kItems[0];
}

int32_t TransitionKindOf(const std::string& selected) {
    int32_t kind = kTransitionNone;
    for (int32_t i = 0; i < kItemCount; ++i)
        if (selected == TransitionItemName(i)) kind = i;
    return kind;
}

// At 60 frames per second this gives 35, at 30 it gives 12 (12.5 cut off), and at 10 the negative
// result is raised to 1.
int32_t TransitionDuration(float frameRate) { return std::max(1, int32_t(frameRate * 0.75f - 10.0f)); }

TransitionStep PlanTransitionFrame(int32_t kind, int32_t counter, int32_t duration, float width, float height,
                                   float swapOldTop, float swapNewTop) {
    const float c = float(counter);
    const float d = float(duration);
    TransitionStep step;
    step.oldRect = {0, 0, width, height};
    step.newRect = {0, 0, width, height};
    switch (kind) {
    // The old picture stays opaque underneath, so at frame 3 of 12 the new one covers it with
    // opacity 0.25.
    case kTransitionCrossFade:
        step.oldOpacity = 1;
        step.newOpacity = c / d;
        break;
    // With 12 frames, frame 3 shows the old picture at 0.5 and frame 9 the new one at 0.5. For an
    // odd duration such as 35, frame 17 would give a slightly negative opacity, hence the clamp.
    case kTransitionFadeOut:
        // Through black: the old picture fades out over the first half, the new one in over the rest.
        if (counter < duration / 2)
            step.oldOpacity = std::max(0.0f, 1.0f - 2.0f * c / d);
        else
            step.newOpacity = std::max(0.0f, (c - 0.5f * d) / (0.5f * d));
        break;
    case kTransitionFadeIn:
        step.newOpacity = c / d;
        break;
    // Only the top edges move; the bottoms stay at the full height, so the new picture grows from
    // no height while the old one stretches upwards past the target.
    case kTransitionSwap:
        step.oldOpacity = 1;
        step.newOpacity = 1;
        step.oldRect.top = swapOldTop;
        step.newRect.top = swapNewTop;
        break;
    default:
        break;
    }
    return step;
}

CEffectTransition::CEffectTransition()
    : CD2DEffect("Transition", platform::gfx::EffectKind::Contrast, "{63C60FEF-784A-4F8C-AAB2-6BB0DC8E24F9}",
                 kCategoryTransitions) {
    // selected() reads index 1, so the item list has to be added first.
    addProperty(EffectProperty(std::vector<std::string>(std::begin(kItems), std::end(kItems))));
    addProperty(EffectProperty("selected", "None"));
}

std::string CEffectTransition::selected() const {
    // The text is copied into the return value before the lock is released. DrawFrame gets here
    // with the canvas lock already held, so that lock must allow re-entry by the same thread.
    CAutoLock lock(CanvasLock());
    return getProperties()[1].text;
}

void CEffectTransition::finish() {
    counter_ = 0;
    finished_.Set();
}

int32_t CEffectTransition::Advance() {
    if (++counter_ <= duration_) return counter_;
    finish();
    return 1;
}

bool CEffectTransition::DrawFrame(const TransitionFrame& frame) {
    // Missing or empty input counts as success, but the counter and the event stay untouched.
    if (!frame.newPicture || !frame.oldPicture || !frame.context || frame.newPicture->Empty() ||
        frame.oldPicture->Empty())
        return true;
    const int32_t kind = TransitionKindOf(selected());
    if (kind == kTransitionNone) {
        // Signals at once, so that a thread waiting for the event is not held up when no animation
        // is chosen.
        finish();
        return true;
    }
    // Recomputed for each frame, so a changed frame rate alters the length of a running
    // transition.
    duration_ = TransitionDuration(frame.frameRate);
    const float w = float(frame.oldPicture->Width());
    const float h = float(frame.oldPicture->Height());
    // Every "Swap" starts from the bottom edge, also after one that the stop event cut short.
    if (kind == kTransitionSwap && counter_ == 0) {
        g_swapOldTop = 0;
        g_swapNewTop = h;
    }
    const TransitionStep step = PlanTransitionFrame(kind, counter_, duration_, w, h, g_swapOldTop, g_swapNewTop);

    const platform::gfx::ImageView target = frame.context->Target();
    platform::gfx::Clear(target, 0xFF000000);
    const auto draw = [&](const platform::gfx::Surface& picture, const platform::gfx::RectF& rect, float opacity) {
        if (opacity <= 0 || rect.Height() <= 0) return;
        platform::gfx::DrawOptions options;
        options.opacity = std::min(opacity, 1.0f);
        platform::gfx::DrawImage(target, rect, picture.View(),
                                 platform::gfx::RectF::FromSize(picture.Width(), picture.Height()), options);
    };
    draw(*frame.oldPicture, step.oldRect, step.oldOpacity);
    draw(*frame.newPicture, step.newRect, step.newOpacity);
    // Both edges rise by the same step: with height 1080 and 12 frames it is 90, so after 12 steps
    // the new top has gone from 1080 to 0.
    if (kind == kTransitionSwap) {
        g_swapOldTop -= h / float(duration_);
        g_swapNewTop -= h / float(duration_);
    }
    // Frames 0 up to and including the duration are drawn, so the last one shows the new picture
    // at full opacity.
    if (++counter_ > duration_) finish();
    return true;
}

}  // namespace vcapture
