/*
 * Tests the canvas of a video context: its effect list, its pictures and their size, the frame
 * rate, the histogram switch and the pending snapshot path. Each test gets a new context through
 * the fixture, and the canvas is reached through that context. The frame rate is the exception to
 * this isolation, being shared by all contexts, so the test that changes it has to set it back.
 */
#include "video/compositor/canvas.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "video/compositor/effects/d2d_effect.h"
#include "video/compositor/effects/unsharp_effects.h"
#include "video/compositor/render_device.h"
#include "video/compositor/video_context.h"

namespace {

struct CanvasFixture : ::testing::Test {
    // The member initialisers run anew for each test, context before canvas, because the canvas is
    // fetched from the context. TearDown ends the context through deleteContext, and the canvas
    // pointer must not be used after that.
    vcapture::CVideoContext* context = new vcapture::CVideoContext();
    vcapture::CMMFCanvas* canvas = context->getCanvas();
    void TearDown() override { context->deleteContext(); }
};

TEST_F(CanvasFixture, PostEffectsInTheirOrderWithTheSkinSmootherLast) {
    // Both the names and their positions count: other code may address an effect by index, as the
    // next test does with 0 for Contrast.
    const char* const expected[] = {
        "Contrast",        "Brightness",       "Color Balance", "Saturation",   "Sharpen",
        "Blur",            "Gamma",            "Discrete Transfer", "Linear Transfer", "Table Transfer",
        "Hue Rotation",    "Directional Blur", "Morphology",    "Posterize",    "Exposure",
        "Grayscale",       "Highlights & Shadows", "Invert",    "Sepia",        "Temperature & Tint",
        "Vignette",        "Turbulence",       "LUT",           "Transition",   "Skin Smoother",
    };
    vcapture::IVideoEffects& effects = *canvas->getEffects();
    ASSERT_EQ(effects.size(), int32_t(std::size(expected)));
    for (int32_t i = 0; i < effects.size(); ++i) EXPECT_STREQ(effects.at(i)->getName(), expected[i]) << i;
    // The cast brings both pointers to the same base type, so the comparison is about the object:
    // the skin smoother is the list's last entry, not a separate copy.
    EXPECT_EQ(static_cast<vcapture::IVideoEffect*>(canvas->getSkinSmoothing()), effects.at(effects.size() - 1));
}

TEST_F(CanvasFixture, PicturesAppearAtTheStoredSizeWhenTheDeviceIsSetUp) {
    EXPECT_EQ(canvas->getSize(), (vcapture::CanvasSize{1280, 720}));
    // Before the device is set up, a new size is only stored: there is still no device context,
    // target or effect object.
    canvas->setSize({320, 180});
    EXPECT_EQ(canvas->deviceContext(), nullptr);
    EXPECT_EQ(canvas->target(), nullptr);
    auto* contrast = static_cast<vcapture::CD2DEffect*>(canvas->getEffects()->at(0));
    EXPECT_EQ(contrast->getEffectObject(), nullptr);

    ASSERT_EQ(vcapture::SetUpRenderDevice(canvas), 0);
    ASSERT_NE(canvas->deviceContext(), nullptr);
    for (auto* picture : {canvas->target(), canvas->copyPicture(), canvas->readBack()}) {
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Size(), (platform::gfx::SizeI{320, 180}));
    }
    EXPECT_EQ(canvas->deviceContext()->TargetSize(), (platform::gfx::SizeI{320, 180}));
    EXPECT_NE(contrast->getEffectObject(), nullptr);
    EXPECT_EQ(contrast->getDeviceContext(), canvas->deviceContext());

    // Once the device exists, a size change reaches the target picture and the device context at
    // once, with no second set-up.
    canvas->setSize({64, 48});
    EXPECT_EQ(canvas->target()->Size(), (platform::gfx::SizeI{64, 48}));
    EXPECT_EQ(canvas->deviceContext()->TargetSize(), (platform::gfx::SizeI{64, 48}));
}

TEST_F(CanvasFixture, FrameRateIsOneForTheProcessAndRefusesNonsense) {
    // A second context shows that the rate set through one canvas is seen through another.
    vcapture::CVideoContext* other = new vcapture::CVideoContext();
    canvas->setFrameRate(25.0f);
    EXPECT_FLOAT_EQ(other->getCanvas()->getFrameRate(), 25.0f);
    // Each refused value must leave the earlier 25 in place. 0.5 and 121 probe both ends of the
    // range, and NaN matters because every ordered comparison with it is false.
    for (float bad : {0.0f, -5.0f, 0.5f, 121.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        canvas->setFrameRate(bad);
        EXPECT_FLOAT_EQ(canvas->getFrameRate(), 25.0f) << bad;
    }
    canvas->setFrameRate(120.0f);
    EXPECT_FLOAT_EQ(canvas->getFrameRate(), 120.0f);
    // The rate outlives this fixture, so it is set to 30 for the tests that follow in the same
    // process.
    canvas->setFrameRate(30.0f);
    other->deleteContext();
}

TEST_F(CanvasFixture, HistogramSwitchAndSnapshotPath) {
    EXPECT_FALSE(canvas->histogramOn());
    canvas->setHistogram(1, 0x100);  // low byte clear: off
    EXPECT_FALSE(canvas->histogramOn());
    canvas->setHistogram(1, 1);
    EXPECT_TRUE(canvas->histogramOn());
    // The second argument alone does not switch it on: with a first argument of 2 the histogram
    // goes off again.
    canvas->setHistogram(2, 1);
    EXPECT_FALSE(canvas->histogramOn());

    EXPECT_FALSE(canvas->snapshotPending());
    EXPECT_TRUE(context->takeSnapshot("/tmp/x.jpg"));
    EXPECT_TRUE(canvas->snapshotPending());
    // Taking the path also consumes it, so the request is no longer pending afterwards.
    EXPECT_EQ(canvas->takeSnapshotPath(), "/tmp/x.jpg");
    EXPECT_FALSE(canvas->snapshotPending());
    // A null path is accepted with true but leaves no snapshot pending.
    EXPECT_TRUE(context->takeSnapshot(nullptr));
    EXPECT_FALSE(canvas->snapshotPending());
}

}  // namespace
