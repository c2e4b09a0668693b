#pragma once
// The scene transition: an effect in every canvas's post-effect list under the name
// "Transition" that is never applied as an image effect. It holds the chosen animation in its
// "selected" text, counts frames and draws each transition frame from the pictures of the
// scene being left and the scene being entered. Its length follows the canvas frame rate.
#include <cstdint>
#include <string>

#include "platform/gfx/device_context.h"
#include "platform/gfx/image.h"
#include "platform/sys/event.h"
#include "video/compositor/effects/d2d_effect.h"

namespace vcapture {

enum TransitionKind : int32_t {
    kTransitionNone = 0,
    kTransitionCrossFade = 1,
    kTransitionFadeOut = 2,
    kTransitionFadeIn = 3,
    kTransitionSwap = 4,
};

// 1 "Cross-Fade", 2 "Fade-Out", 3 "Fade-In", 4 "Swap", any other index "None".
const char* TransitionItemName(int32_t index);
// The kind a "selected" text names (exact match); an unknown text counts as "None".
int32_t TransitionKindOf(const std::string& selected);
// The number of counted frames at a frame rate: trunc(rate x 0.75 - 10), at least 1 so that
// every fraction of the animation stays defined at low rates.
int32_t TransitionDuration(float frameRate);

// How one frame of an animation is drawn: the old picture first, then the new one, each into
// its rectangle with its opacity; a picture with opacity 0 or no height is left out.
struct TransitionStep {
    float oldOpacity = 0;
    float newOpacity = 0;
    platform::gfx::RectF oldRect;
    platform::gfx::RectF newRect;
};
// Frame `counter` of `duration` for pictures of (width, height); swapOldTop and swapNewTop are
// the current top edges of a "Swap".
TransitionStep PlanTransitionFrame(int32_t kind, int32_t counter, int32_t duration, float width, float height,
                                   float swapOldTop, float swapNewTop);

// What the canvas hands over for one transition frame.
struct TransitionFrame {
    const platform::gfx::Surface* newPicture = nullptr;
    const platform::gfx::Surface* oldPicture = nullptr;
    platform::gfx::DeviceContext* context = nullptr;  // the entering canvas's context
    float frameRate = 0;
};

class CEffectTransition : public CD2DEffect {
public:
    CEffectTransition();
    ~CEffectTransition() override = default;

    // The choice is made through "selected"; the flag never changes, so the post pass never
    // applies the transition as an image effect.
    void setEnabled(bool) override {}
    bool isEnabled() const override { return enabledFlag(); }
    void applyProperties() override {}

    // Canvas thread, under the canvas lock: draws one frame into the context and counts it.
    // True unless the drawing failed. Without both pictures and a context nothing changes.
    bool DrawFrame(const TransitionFrame& frame);
    // Counts one frame without drawing; on passing the duration the counter restarts and the
    // finished event is signalled. Returns the counter, or 1 when it finished.
    int32_t Advance();

    // The "selected" text (copied under the canvas lock by the reader).
    std::string selected() const;
    int32_t counter() const { return counter_; }
    int32_t duration() const { return duration_; }
    // Signalled (auto-reset) when a transition has shown its last frame.
    platform::sys::Event& finishedEvent() { return finished_; }

private:
    void finish();

    int32_t duration_ = 10;
    int32_t counter_ = 0;
    platform::sys::Event finished_{false, false};
};

}  // namespace vcapture
