// Scene transition frames, driven frame by frame as the canvas thread would.
#include "video/compositor/effects/effect_transition.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "base/auto_lock.h"
#include "platform/gfx/draw.h"
#include "video/compositor/canvas.h"

using platform::gfx::Surface;
using vcapture::CEffectTransition;
using vcapture::PlanTransitionFrame;
using vcapture::TransitionStep;

namespace {

constexpr int kW = 16;
constexpr int kH = 12;

Surface Filled(uint32_t argb) {
    Surface s(kW, kH);
    platform::gfx::Clear(s.View(), argb);
    return s;
}

// A transition with its own pictures: the old scene white, the new one red.
struct TransitionFixture : ::testing::Test {
    CEffectTransition transition;
    Surface oldPicture = Filled(0xFFFFFFFF);
    Surface newPicture = Filled(0xFFFF0000);
    Surface target = Filled(0xFF00FF00);
    platform::gfx::DeviceContext context;

    void SetUp() override { context.SetTarget(target.View()); }
    void select(const char* text) {
        CAutoLock lock(vcapture::CanvasLock());
        transition.getProperties()[1].text = text;
    }
    bool draw(float rate) { return transition.DrawFrame({&newPicture, &oldPicture, &context, rate}); }
    // Frames drawn until the finished event, at most `limit`.
    int playOut(float rate, int limit = 200) {
        for (int frames = 1; frames <= limit; ++frames) {
            draw(rate);
            if (transition.finishedEvent().Wait(0)) return frames;
        }
        return -1;
    }
    std::array<uint8_t, 4> pixel(int x, int y) const {
        const uint8_t* p = target.Row(y) + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST(Transition, ItemsDurationsAndProperties) {
    EXPECT_STREQ(vcapture::TransitionItemName(1), "Cross-Fade");
    EXPECT_STREQ(vcapture::TransitionItemName(4), "Swap");
    EXPECT_STREQ(vcapture::TransitionItemName(5), "None");
    EXPECT_STREQ(vcapture::TransitionItemName(-1), "None");
    EXPECT_EQ(vcapture::TransitionKindOf("Fade-In"), vcapture::kTransitionFadeIn);
    EXPECT_EQ(vcapture::TransitionKindOf("fade-in"), vcapture::kTransitionNone);
    const struct {
        float rate;
        int32_t duration;
    } cases[] = {{20, 5}, {25, 8}, {30, 12}, {60, 35}, {14, 1}, {1, 1}};
    for (const auto& c : cases) EXPECT_EQ(vcapture::TransitionDuration(c.rate), c.duration) << c.rate;

    CEffectTransition transition;
    EXPECT_STREQ(transition.getName(), "Transition");
    EXPECT_EQ(transition.getCategory(), vcapture::kCategoryTransitions);
    ASSERT_EQ(transition.getPropertyCount(), 2);
    EXPECT_EQ(transition.getProperties()[0].items,
              (std::vector<std::string>{"None", "Cross-Fade", "Fade-Out", "Fade-In", "Swap"}));
    EXPECT_EQ(transition.getProperties()[1].name, "selected");
    EXPECT_EQ(transition.getProperties()[1].text, "None");
    transition.setEnabled(true);
    EXPECT_FALSE(transition.isEnabled());  // never applied as an image effect
}

TEST(Transition, FadeOutGoesThroughBlack) {
    for (int c = 0; c <= 12; ++c) {
        const TransitionStep step = PlanTransitionFrame(vcapture::kTransitionFadeOut, c, 12, kW, kH, 0, 0);
        if (c < 6) {
            EXPECT_FLOAT_EQ(step.oldOpacity, 1.0f - float(c) / 6.0f) << c;
            EXPECT_EQ(step.newOpacity, 0.0f) << c;
        } else {
            EXPECT_EQ(step.oldOpacity, 0.0f) << c;
            EXPECT_FLOAT_EQ(step.newOpacity, float(c - 6) / 6.0f) << c;
        }
    }
    const TransitionStep fadeIn = PlanTransitionFrame(vcapture::kTransitionFadeIn, 3, 12, kW, kH, 0, 0);
    EXPECT_EQ(fadeIn.oldOpacity, 0.0f);
    EXPECT_FLOAT_EQ(fadeIn.newOpacity, 0.25f);
}

// Each animation draws D + 1 frames at the rate's duration, then signals finished once.
TEST_F(TransitionFixture, FrameCountsFollowTheFrameRate) {
    const struct {
        float rate;
        int frames;
    } cases[] = {{20, 6}, {25, 9}, {30, 13}, {60, 36}, {10, 2}};
    for (const char* kind : {"Cross-Fade", "Fade-Out", "Fade-In", "Swap"}) {
        select(kind);
        for (const auto& c : cases) {
            EXPECT_EQ(playOut(c.rate), c.frames) << kind << " at " << c.rate;
            EXPECT_EQ(transition.counter(), 0);
        }
    }
}

TEST_F(TransitionFixture, CrossFadeBlendsTheNewPictureOverTheOld) {
    select("Cross-Fade");
    for (int c = 0; c <= 12; ++c) {
        draw(30.0f);
        // White under red at opacity c / 12: green and blue fall from 255 to 0, red stays.
        const auto p = pixel(kW / 2, kH / 2);
        EXPECT_NEAR(p[1], 255.0 * (1.0 - c / 12.0), 1.0) << c;
        EXPECT_EQ(p[2], 255) << c;
        EXPECT_EQ(p[3], 255) << c;
    }
    EXPECT_TRUE(transition.finishedEvent().Wait(0));
}

TEST_F(TransitionFixture, FadeInStartsBlackAndNeverShowsTheOldPicture) {
    select("Fade-In");
    draw(30.0f);
    EXPECT_EQ(pixel(0, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    for (int c = 1; c <= 12; ++c) {
        draw(30.0f);
        EXPECT_EQ(pixel(3, 3)[1], 0) << c;  // no white below
        EXPECT_NEAR(pixel(3, 3)[2], 255.0 * c / 12.0, 1.0) << c;
    }
}

TEST_F(TransitionFixture, NoneAndUnknownTextsFinishAtOnceWithoutDrawing) {
    for (const char* text : {"None", "Dissolve"}) {
        select(text);
        EXPECT_TRUE(draw(30.0f));
        EXPECT_TRUE(transition.finishedEvent().Wait(0)) << text;
        EXPECT_EQ(pixel(0, 0), (std::array<uint8_t, 4>{0, 255, 0, 255})) << text;  // untouched
    }
    // Without pictures nothing is drawn or counted.
    select("Cross-Fade");
    EXPECT_TRUE(transition.DrawFrame({nullptr, &oldPicture, &context, 30.0f}));
    EXPECT_EQ(transition.counter(), 0);
    EXPECT_FALSE(transition.finishedEvent().Wait(0));
}

// The new picture grows from the bottom edge over the old one; two swaps in a row look the same.
TEST_F(TransitionFixture, SwapGrowsFromTheBottomAndRestartsFromTheSameTops) {
    select("Swap");
    const auto play = [&](int frames) {
        std::vector<std::vector<uint8_t>> shots;
        for (int i = 0; i < frames; ++i) {
            draw(20.0f);  // D = 5
            shots.emplace_back(target.Data(), target.Data() + target.Stride() * kH);
        }
        return shots;
    };
    const auto first = play(6);
    ASSERT_TRUE(transition.finishedEvent().Wait(0));
    const auto green = [&](const std::vector<uint8_t>& shot, int y) { return shot[size_t(y) * target.Stride() + 1]; };
    EXPECT_EQ(green(first[0], 0), 255);  // frame 0: only the old (white) picture
    EXPECT_EQ(green(first[0], kH - 1), 255);
    EXPECT_EQ(green(first[2], 0), 255);  // then red rises from the bottom edge
    EXPECT_EQ(green(first[2], kH - 1), 0);
    EXPECT_EQ(green(first[5], 0), 0);  // and fills the picture at the last frame
    EXPECT_EQ(play(6), first);
}

}  // namespace
