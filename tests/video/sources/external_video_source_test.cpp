/*
 * Checks the source that takes pictures pushed from outside and hands them to a layer, first on
 * its own and then inside whole scenes. A picture goes through pushFrame, or through
 * PushToSceneShown with an id, and ends in the layer's sendFrame. Two test layers override that
 * last step, to note the call or to hold it up, while other tests let it run and read back drawn
 * pixels. The scene tests keep one active and one inactive context to tell which source an id
 * reaches. The last two push from a second thread while the source goes away.
 */
#include "video/sources/external_video_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "base/auto_lock.h"
#include "platform/gfx/draw.h"
#include "platform/sys/event.h"
#include "tests/tools/wait_for.h"
#include "tests/video/compositor/compositor_test_support.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"
#include "video/sources/source_kinds.h"

using kvtest::PixelAt;
using kvtest::Solid;
using vcapture::CExternalVideoSource;
using vcapture::CMMFLayer;
using vcapture::CVideoContext;

namespace {

// The width also serves as the mark of delivery: TwoScenes::received takes a native width of 16 as
// proof that a picture arrived.
constexpr int kW = 16;
constexpr int kH = 12;

// A layer that notes the format and the rounded-corner request of every frame handed to it.
class RecordingLayer : public CMMFLayer {
public:
    RecordingLayer() : CMMFLayer(nullptr) {}
    struct Frame {
        int32_t format;
        int rounded;  // -1: no mask
        bool operator==(const Frame&) const = default;
    };
    // Notes the call, then passes it on, so the layer still behaves as a real one. A missing mask
    // is noted as -1, which keeps it apart from a mask whose rounded value is 0.
    void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                   const vcapture::FrameMask* mask) override {
        frames.push_back({format, mask ? mask->rounded : -1});
        CMMFLayer::sendFrame(pixels, width, height, format, mask);
    }
    std::vector<Frame> frames;
};

// With a null layer, start leaves the source stopped and pushFrame has to return without touching
// anything; with a layer the same start takes effect.
TEST(ExternalVideoSource, IsKindNineWithoutNameOrSizeAndRunsOnlyWithALayer) {
    CExternalVideoSource bare(nullptr, nullptr);
    EXPECT_EQ(bare.getType(), 9);
    EXPECT_STREQ(bare.getName(), "");
    EXPECT_EQ(bare.getSize()->width, 0);
    EXPECT_EQ(bare.getSize()->height, 0);
    bare.start();
    EXPECT_FALSE(bare.isRunning());
    const auto pixels = Solid(kW, kH, {1, 2, 3, 255});
    bare.pushFrame(pixels.data(), kW, kH, vcapture::kExternalBgra32);  // nothing to reach

    CMMFLayer layer(nullptr);
    CExternalVideoSource source(nullptr, &layer);
    source.start();
    EXPECT_TRUE(source.isRunning());
    source.setSize({640, 360});
    EXPECT_EQ(source.getSize()->width, 640);
    EXPECT_EQ(source.getSize()->height, 360);
    EXPECT_EQ(source.getLayer(), &layer);
}

TEST(ExternalVideoSource, AsksForRoundedCornersOnlyForBgraWithARoundedCorner) {
    using Frame = RecordingLayer::Frame;
    // One radius above 0 in any place is enough to ask for the mask, as {0, 0, 0, 1} shows. Kinds
    // 0 and 3 are not picture formats the source knows, so no frame is expected at all.
    struct Case {
        int32_t kind;
        vcapture::LayerCorners corners;
        std::vector<Frame> frames;
    } const cases[] = {
        {vcapture::kExternalBgra32, {0, 0, 0, 0}, {{vcapture::kPixelBgra32, -1}}},
        {vcapture::kExternalBgra32, {5, 0, 0, 0}, {{vcapture::kPixelBgra32, 1}}},
        {vcapture::kExternalBgra32, {0, 0, 0, 1}, {{vcapture::kPixelBgra32, 1}}},
        {vcapture::kExternalBgr24, {5, 5, 5, 5}, {{vcapture::kPixelBgr24, -1}}},
        {vcapture::kExternalBgr24, {0, 0, 0, 0}, {{vcapture::kPixelBgr24, -1}}},
        {0, {0, 0, 0, 0}, {}},
        {3, {5, 0, 0, 0}, {}},
    };
    const auto pixels = Solid(kW, kH, {1, 2, 3, 255});
    for (const Case& c : cases) {
        // A fresh layer for each case, so frames holds only what this push caused. The corners are
        // set before the push because the request is noted during it.
        RecordingLayer layer;
        layer.setCornerRadii(c.corners);
        CExternalVideoSource source(nullptr, &layer);
        // Pictures reach the layer whatever the state bits say.
        source.setPaused(true);
        source.setVisible(false);
        source.pushFrame(pixels.data(), kW, kH, c.kind);
        EXPECT_EQ(layer.frames, c.frames) << "kind " << c.kind << " corner " << c.corners[0];
    }
}

// A layer without context shown 1:1 on a small canvas picture, fed through the source.
struct ShownLayer : ::testing::Test {
    // The source keeps a pointer to the layer, so the layer is declared first and destroyed last.
    CMMFLayer layer{nullptr};
    CExternalVideoSource source{nullptr, &layer};
    platform::gfx::Surface target{kW, kH};

    void SetUp() override { layer.setSize({kW, kH}); }
    // Pushes the picture until a pass shows it (the first only sizes and initialises the layer).
    void show(const std::vector<uint8_t>& pixels, int32_t kind) {
        // On a new layer the first round initialises and the second pushes again and draws. On a
        // later call the layer is already initialised, so both rounds draw and the target holds
        // the second.
        for (int i = 0; i < 2; ++i) {
            source.pushFrame(pixels.data(), kW, kH, kind);
            // Opaque black goes down first, so a pixel the layer leaves out reads {0, 0, 0, 0xFF}.
            platform::gfx::Clear(target.View(), 0xFF000000);
            if (!layer.isInitialised())
                CMMFLayer::init(&layer);
            else
                CMMFLayer::draw(&layer, target.View());
        }
    }
};

TEST_F(ShownLayer, BgrPicturesArriveUnchanged) {
    layer.setCornerRadii({4, 4, 4, 4});  // the rounded cut is the layer's business, not the picture's
    // Three bytes a pixel carry no alpha, so the 0 given here is not expected back: the canvas
    // shows 0xFF. The centre, (8, 6), is clear of the cut corners.
    show(Solid(kW, kH, {0x11, 0x22, 0x33, 0}, 3), vcapture::kExternalBgr24);
    EXPECT_EQ(PixelAt(target, kW / 2, kH / 2), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0xFF}));
}

TEST_F(ShownLayer, BgraPicturesArriveWithAndWithoutRoundedCorners) {
    show(Solid(kW, kH, {0x40, 0x50, 0x60, 0xFF}), vcapture::kExternalBgra32);
    EXPECT_EQ(PixelAt(target, 0, 0), (std::array<uint8_t, 4>{0x40, 0x50, 0x60, 0xFF}));
    layer.setCornerRadii({6, 6, 6, 6});
    // A slightly different colour proves that this picture is shown and not the previous one. With
    // radius 6 the corner circle is centred at (6, 6), about 8.5 away from (0, 0), so that pixel
    // falls outside it, while (8, 6) stays inside the picture.
    show(Solid(kW, kH, {0x41, 0x51, 0x61, 0xFF}), vcapture::kExternalBgra32);
    EXPECT_EQ(PixelAt(target, kW / 2, kH / 2), (std::array<uint8_t, 4>{0x41, 0x51, 0x61, 0xFF}));
    EXPECT_EQ(PixelAt(target, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0xFF}));  // the corner is cut out
}

// Scenes made by the real factory: the first is shown, the second is not.
struct TwoScenes : ::testing::Test {
    CVideoContext* shown = nullptr;
    CVideoContext* hidden = nullptr;

    void SetUp() override {
        // The kinds have to be registered before createSource can make one.
        vcapture::RegisterSourceKinds();
        shown = new CVideoContext();
        hidden = new CVideoContext();
        hidden->setActive(false, false);
    }
    void TearDown() override {
        shown->deleteContext();
        hidden->deleteContext();
    }
    static vcapture::ICaptureSource* add(CVideoContext* context, const char* id) {
        vcapture::ICaptureSource* source = context->createSource(vcapture::kKindExternal);
        source->setId(id);
        return source;
    }
    static bool push(const char* id) {
        // Made once on the first call and shared after that. Initialising a function's static is
        // thread-safe, which matters because some tests call push from a second thread.
        static const auto pixels = Solid(kW, kH, {1, 2, 3, 255});
        return vcapture::PushToSceneShown(id, pixels.data(), kW, kH, vcapture::kExternalBgra32);
    }
    static bool received(vcapture::ICaptureSource* source) { return source->getLayer()->getNativeSize().width == kW; }
};

TEST_F(TwoScenes, PicturesReachOnlyTheSourceOfThatIdInTheSceneShown) {
    vcapture::ICaptureSource* mine = add(shown, "plug-in source");
    vcapture::ICaptureSource* elsewhere = add(hidden, "elsewhere");
    // The same id as mine but in the inactive scene: it must stay without a picture even though
    // the push succeeds.
    vcapture::ICaptureSource* sameIdElsewhere = add(hidden, "plug-in source");
    EXPECT_TRUE(push("plug-in source"));
    EXPECT_TRUE(received(mine));
    EXPECT_FALSE(push("elsewhere"));
    EXPECT_FALSE(push("unknown"));
    EXPECT_FALSE(push(""));
    EXPECT_FALSE(received(elsewhere));
    EXPECT_FALSE(received(sameIdElsewhere));
    // Showing the other scene turns the tables.
    shown->setActive(false, false);
    // Only the active flags change; the sources and their ids stay as they were, so the lookup
    // must follow the scene at each push.
    hidden->setActive(true, false);
    EXPECT_TRUE(push("elsewhere"));
    EXPECT_TRUE(received(elsewhere));
}

TEST_F(TwoScenes, ASourceIsFoundByTheIdItHasNow) {
    vcapture::ICaptureSource* source = add(shown, "first id");
    // The id is changed after the source is already in the scene, so an id remembered from the
    // first setId would fail here.
    source->setId("second id");
    EXPECT_FALSE(push("first id"));
    EXPECT_TRUE(push("second id"));
}

// A layer whose sendFrame holds the picture until the test lets it go.
class HeldLayer : public CMMFLayer {
public:
    HeldLayer() : CMMFLayer(nullptr) {}
    // Signals that the picture is inside the layer, then blocks. The wait is bounded, so a test
    // that never sets release still ends.
    void sendFrame(const uint8_t*, int32_t, int32_t, int32_t, const vcapture::FrameMask*) override {
        entered.Set();
        release.Wait(10000);
    }
    platform::sys::Event entered{true, false};
    platform::sys::Event release{true, false};
};

TEST_F(TwoScenes, ASourceGoesOnlyOnceThePictureBeingPushedIsThrough) {
    HeldLayer layer;
    auto* source = new CExternalVideoSource(shown, &layer);
    source->setId("going");
    // The push runs on its own thread because it stays inside sendFrame until release is set.
    std::thread plugin([] { EXPECT_TRUE(push("going")); });
    ASSERT_TRUE(layer.entered.Wait(10000));
    auto removal = std::async(std::launch::async, [source] { delete source; });
    // The delete must still be blocked after 200 ms, as the push is using the source. It can
    // finish only once release lets sendFrame return.
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    layer.release.Set();
    plugin.join();
    removal.get();
    EXPECT_FALSE(push("going"));
}

TEST_F(TwoScenes, PushingWhileTheSourceIsRemovedIsSafe) {
    add(shown, "going");
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread plugin([&] {
        while (!stop.load())
            if (push("going")) delivered.fetch_add(1);
    });
    // Waits for more than ten deliveries, so the removal falls into a loop that is really pushing.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return delivered.load() > 10; }));
    {
        // The scene's list is changed under the canvas lock. Index 0 is the one source this test
        // added.
        CAutoLock lock(vcapture::CanvasLock());
        shown->getSources()->remove(0);
    }
    // Set only after the removal, so pushes go on before, during and after it.
    stop.store(true);
    plugin.join();
    EXPECT_FALSE(push("going"));
}

}  // namespace
