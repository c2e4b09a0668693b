/*
 * Pins down the rules that sources inherit from their common base, using a bare subclass so that
 * the base's own behaviour answers. The simple cases build a source on the stack, change its state
 * through setters and read it back, with no scene involved. The last case goes through a real
 * context instead: switching the scene off and on must stop and restart the webcam while the other
 * source keeps running. That case swaps an entry in the source registry, which outlives it, so the
 * entry has to be put back at the end.
 */
#include "video/compositor/capture_source.h"

#include <gtest/gtest.h>

#include "tests/platform/camera/camera_test_support.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/source_kinds.h"

using vcapture::ICaptureSource;

namespace {

class PlainSource : public ICaptureSource {
public:
    PlainSource(const char* name, int32_t kind) : ICaptureSource(name, kind) {}
    vcapture::CMMFLayer* getLayer() override { return nullptr; }
};

TEST(SourceBase, FreshSourceIsActiveVisibleUnnumberedWithAUuid) {
    PlainSource source(nullptr, 4);
    EXPECT_EQ(source.getFlags(), 0x30u);
    EXPECT_FALSE(source.isRunning());
    EXPECT_FALSE(source.isPaused());
    EXPECT_TRUE(source.isActive());
    EXPECT_TRUE(source.isVisible());
    EXPECT_EQ(source.getIndex(), -1);
    EXPECT_EQ(std::string(source.getId()).size(), 36u);
    // A second source built with the same arguments must get another id. The temporary lives until
    // the comparison is done, so its id text can still be read.
    EXPECT_NE(std::string(source.getId()), PlainSource(nullptr, 4).getId());
    EXPECT_STREQ(source.getName(), "");
}

TEST(SourceBase, EqualsComparesKindAndNameByCase) {
    PlainSource a("Camera", 1);
    struct Case {
        const char* name;
        int32_t kind;
        bool equal;
    } const cases[] = {{"Camera", 1, true}, {"camera", 1, false}, {"Camera", 5, false}, {"Other", 1, false}};
    for (const Case& c : cases) {
        PlainSource b(c.name, c.kind);
        EXPECT_EQ(a.isEqual(b), c.equal) << c.name << " kind " << c.kind;
    }
    EXPECT_TRUE(a.isEqual(a));
}

TEST(SourceBase, NullTextsEmptyNameIdAndPath) {
    // The name and the generated id start out non-empty, so the empty answers below prove that
    // null clears a text and is not merely ignored.
    PlainSource source("Name", 3);
    source.setName(nullptr);
    source.setId(nullptr);
    source.setPath(nullptr);
    ASSERT_NE(source.getName(), nullptr);
    EXPECT_STREQ(source.getName(), "");
    EXPECT_STREQ(source.getId(), "");
    EXPECT_STREQ(source.getPath(), "");
}

TEST(SourceBase, SetParamFindsTheParameterWithoutRegardToCase) {
    PlainSource source(nullptr, 6);
    // Asking for a missing parameter adds it. The update from 10 to 24 must then land in that one
    // entry, not add a second under the other spelling.
    source.getParams()->getParam("FontSize")->setInt(10);
    capture::IParam update("fontsize");
    update.setInt(24);
    source.setParam(update);
    ASSERT_EQ(source.getParams()->size(), 1);
    int32_t value = 0;
    source.getParams()->at(0)->getInt(value);
    EXPECT_EQ(value, 24);
}

TEST(SourceBase, DeliveryRuleNeedsActiveVisibleAndNotPaused) {
    PlainSource source(nullptr, 3);
    struct Case {
        bool active, visible, paused, delivers;
    } const cases[] = {{true, true, false, true},
                       {false, true, false, false},
                       {true, false, false, false},
                       {true, true, true, false}};
    for (const Case& c : cases) {
        source.setActive(c.active);
        source.setVisible(c.visible);
        source.setPaused(c.paused);
        EXPECT_EQ(source.mayDeliver(), c.delivers) << c.active << c.visible << c.paused;
    }
    source.start();  // running plays no part in the rule
    source.setPaused(false);
    EXPECT_TRUE(source.mayDeliver());
}

TEST(SourceBase, BothLayerSlotsAnswerTheSourcesLayer) {
    vcapture::CMMFLayer layer(nullptr);
    struct Own : PlainSource {
        explicit Own(vcapture::CMMFLayer* l) : PlainSource(nullptr, 3), layer(l) {}
        vcapture::CMMFLayer* getLayer() override { return layer; }
        vcapture::CMMFLayer* layer;
    } source(&layer);
    EXPECT_EQ(source.getLayer(), &layer);
    // Own overrides getLayer alone, so this answer has to come through that override.
    EXPECT_EQ(source.getLayerForCommands(), &layer);
}

// A scene of one real webcam (on a scripted camera) and one other source.
TEST(SourceBase, DeactivatingASceneStopsOnlyItsWebcams) {
    kvtest::CameraRig rig;
    auto camera = rig.Add("/dev/video0", "Cam", {kvtest::Mode(platform::camera::kFormatYuyv, 64, 48)});
    vcapture::RegisterSourceKinds();
    const auto oldText = vcapture::RegisterSourceCreator(
        vcapture::kKindText, [](vcapture::CVideoContext&, vcapture::CMMFLayer&) -> ICaptureSource* {
            return new PlainSource(nullptr, vcapture::kKindText);
        });
    auto* context = new vcapture::CVideoContext();
    ICaptureSource* webcam = context->createSource(vcapture::kKindWebcam);
    ICaptureSource* text = context->createSource(vcapture::kKindText);
    ASSERT_TRUE(webcam && text);
    // The path picks the scripted camera added to the rig above, so both strings must match.
    webcam->setPath("/dev/video0");
    context->setActive(true, false);
    EXPECT_TRUE(webcam->isRunning());
    EXPECT_TRUE(text->isRunning());
    EXPECT_TRUE(camera->Streaming());

    context->setActive(false, false);
    EXPECT_FALSE(webcam->isRunning());
    EXPECT_FALSE(camera->Streaming());
    // The text source runs on but is inactive, which by the delivery rule tested above is enough
    // to hold its pictures back.
    EXPECT_TRUE(text->isRunning());
    EXPECT_FALSE(text->isActive());

    context->setActive(true, false);
    EXPECT_TRUE(webcam->isRunning());
    EXPECT_TRUE(webcam->isActive());
    EXPECT_TRUE(camera->Streaming());
    context->deleteContext();
    EXPECT_EQ(vcapture::ContextCount(), 0);
    vcapture::RegisterSourceCreator(vcapture::kKindText, oldText);
}

}  // namespace
