// A scene's video taken apart while the canvas thread is still serving it: what the scene clears
// is never freed under a pass that began before the scene went inactive.
#include "app/commands/scene_capture_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/auto_lock.h"
#include "tests/tools/wait_for.h"
#include "tests/video/compositor/compositor_test_support.h"
#include "video/compositor/canvas.h"
#include "video/compositor/effects/video_effects.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_sources.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/render_device.h"
#include "video/compositor/video_context.h"

namespace {

using namespace std::chrono_literals;

// Checks a scene's capture context in three ways: taking its video apart while the canvas thread
// runs, editing the canvas effects as records, and listing sources as records. The first test
// shares two flags with the canvas thread. SlowFrame keeps g_serving raised for the length of a
// frame callback, and the destructor of WatchedRenderer notes in g_freedWhileServing whether it
// ran during that time. Each test builds a video context, wraps it in a scene context and finishes
// with deleteContext.
std::atomic<bool> g_serving{false};
// Never lowered again, so one early free also fails the rounds after it.
std::atomic<bool> g_freedWhileServing{false};

// A frame that takes a while to take: the pass is still in it when the scene is cleared.
void SlowFrame(const vcapture::FrameReadyInfo*, void*) {
    g_serving = true;
    // The sleep widens the window, so that the clearing on the test's thread falls inside the pass
    // instead of between two passes.
    std::this_thread::sleep_for(150ms);
    g_serving = false;
}

class WatchedRenderer final : public vcapture::CMMFMemoryRenderer {
public:
    ~WatchedRenderer() override {
        if (g_serving) g_freedWhileServing = true;
    }
};

TEST(SceneCaptureContext, ClearingWaitsForThePassThatServesTheScene) {
    for (int round = 0; round < 3; ++round) {
        auto* context = new vcapture::CVideoContext();
        auto* scene = new kestrava::CSceneCaptureContext(context);
        context->getCanvas()->setSize({64, 36});
        ASSERT_EQ(vcapture::SetUpRenderDevice(context->getCanvas()), 0);
        auto* renderer = new WatchedRenderer();
        renderer->setFrameCallback(SlowFrame, nullptr);
        context->getRenderers()->add(renderer);
        scene->setActive(true, false);
        // Waits until the callback has been entered. Without this the scene could be cleared
        // before any pass had begun, and the test would pass without checking anything.
        ASSERT_TRUE(kvtest::WaitUntil([] { return g_serving.load(); }, 10s));

        // As a scene that is deleted takes its video apart.
        scene->setActive(false, false);
        scene->clearSources();
        scene->clearRenderers();
        EXPECT_FALSE(g_freedWhileServing.load()) << "round " << round;
        scene->deleteContext();
    }
}

// A load hands the canvas effects to the file's rules as records: the canvas thread cannot draw
// while they change, only the records the rules marked go back, and a failed load changes none.
TEST(SceneCaptureContext, EffectRecordsAreEditedUnderTheCanvasLockAndOnlyMarkedOnesGoBack) {
    auto* context = new vcapture::CVideoContext();
    auto* scene = new kestrava::CSceneCaptureContext(context);
    kestrava::CanvasRecord canvas;
    ASSERT_TRUE(scene->readCanvas(canvas));
    ASSERT_TRUE(canvas.hasEffects);
    size_t e = 0, p = 0;
    bool found = false;
    for (e = 0; e < canvas.effects.size() && !found; ++e)
        for (p = 0; p < canvas.effects[e].properties.size() && !found; ++p)
            found = canvas.effects[e].properties[p].type == kestrava::EffectPropertyRecord::kInteger;
    ASSERT_TRUE(found);
    // Each loop still runs its increment after the match, so both indices end one too far: a match
    // at effect 0, property 2 leaves e at 1 and p at 3. The assertion above must come first, since
    // stepping back without a match could take p below zero.
    --e, --p;
    ASSERT_GT(canvas.effects.size(), 1u);
    // A second effect serves as the control: its records are changed but not marked, so its live
    // values must stay as they were.
    const size_t other = e == 0 ? 1 : 0;
    vcapture::IVideoEffects& effects = *context->getCanvas()->getEffects();
    vcapture::IVideoEffect& live = *effects.at(static_cast<int32_t>(e));
    const std::string name = live.getProperties()[p].name;
    const int32_t before = live.getProperties()[p].value;
    const std::vector<EffectProperty> otherBefore = effects.at(static_cast<int32_t>(other))->getProperties();

    // Starts as true, so the check after the edit also fails if the callback never ran.
    std::atomic<bool> lockFree{true};
    ASSERT_TRUE(scene->editEffects([&](std::vector<kestrava::EffectRecord>& records) {
        // The attempt is made from another thread because the lock should be held by the thread
        // that runs this callback, and a try_lock by the holder itself would prove nothing. If the
        // lock is obtained it is released at once and lockFree stays true.
        std::thread([&] {
            if (vcapture::CanvasLock().try_lock()) vcapture::CanvasLock().unlock();
            else lockFree = false;
        }).join();
        // read marks the record to be written back, and positionRead does the same for the
        // position.
        records[e].read = true;
        records[e].properties[p].value = before + 1;
        records[e].properties[p].position = 7;
        records[e].properties[p].positionRead = true;
        for (kestrava::EffectPropertyRecord& property : records[other].properties) property.value += 1;
    }));
    EXPECT_FALSE(lockFree.load()) << "the records were edited outside the canvas lock";
    EXPECT_EQ(live.getProperties()[p].value, before + 1);
    // The control's records were all raised by one, so an equal value here means the unmarked
    // record was dropped.
    for (size_t i = 0; i < otherBefore.size(); ++i)
        EXPECT_EQ(effects.at(static_cast<int32_t>(other))->getProperties()[i].value, otherBefore[i].value);
    ASSERT_TRUE(scene->readCanvas(canvas));
    EXPECT_EQ(canvas.effects[e].properties[p].position, 7) << name;
    // A position the effect never had reads as none.
    EXPECT_EQ(canvas.effects[other].properties.empty() ? kestrava::EffectPropertyRecord::kNoPosition
                                                       : canvas.effects[other].properties[0].position,
              kestrava::EffectPropertyRecord::kNoPosition);

    // The record is marked and changed before the throw, so the live value can stay at before + 1
    // only if nothing is written back until the callback has returned. The exception itself must
    // reach the caller.
    EXPECT_THROW(scene->editEffects([&](std::vector<kestrava::EffectRecord>& records) {
        records[e].read = true;
        records[e].properties[p].value = before + 5;
        throw std::invalid_argument("invalid stoul argument");
    }),
                 std::invalid_argument);
    EXPECT_EQ(live.getProperties()[p].value, before + 1);
    scene->deleteContext();
}

// The web-page (8) and plug-in (9) sources are not in this tree yet: plain sources of those
// kinds stand in for them, behind the same interface.
TEST(SceneCaptureContext, SourceRecordsCarryWholeAddressesParametersAndTheLayerInRecordOrder) {
    // Registering returns the creator that was there before. The three are kept in kind order, so
    // old[kind - 7] can be put back at the end for other tests in the process.
    std::array<vcapture::SourceCreator, 3> old{vcapture::RegisterSourceCreator(7, &kvtest::CreateTestSource<7>),
                                               vcapture::RegisterSourceCreator(8, &kvtest::CreateTestSource<8>),
                                               vcapture::RegisterSourceCreator(9, &kvtest::CreateTestSource<9>)};
    auto* context = new vcapture::CVideoContext();
    auto* scene = new kestrava::CSceneCaptureContext(context);
    // The address is 5021 characters long, so a short fixed buffer on the way to the record would
    // cut it.
    const std::string url = "https://example.com/?" + std::string(5000, 'q');
    vcapture::ICaptureSource* page = context->createSource(8);
    ASSERT_NE(page, nullptr);
    page->setName("Page");
    page->setPath(url.c_str());
    page->getLayer()->setCornerRadii({1, 2, 3, 4});  // top-left, top-right, bottom-left, bottom-right
    page->getLayer()->setPosition({-5, 6});
    page->getLayer()->setSize({320, 200});
    page->getLayer()->setVisible(false);
    vcapture::ICaptureSource* plugin = context->createSource(9);
    capture::IParam id("external_id");
    id.setString("plug-1");
    plugin->setParam(id);
    context->createSource(7)->setPath("rtsp://cam.local/1");

    std::vector<kestrava::VideoSourceRecord> records;
    scene->listSources(records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, 8);
    EXPECT_EQ(records[0].desc.name, "Page");
    EXPECT_EQ(records[0].desc.path, url);
    EXPECT_TRUE(records[0].hasLayer);
    // The layer gives its bottom corners as left, then right, and the record holds them as right,
    // then left. That is why 1, 2, 3, 4 comes back as 1, 2, 4, 3.
    EXPECT_EQ(records[0].desc.corners, (CornerRadii{1, 2, 4, 3}));
    EXPECT_EQ(records[0].desc.x, -5);
    EXPECT_EQ(records[0].desc.height, 200);
    EXPECT_FALSE(records[0].desc.visible);
    EXPECT_EQ(records[1].type, 9);
    ASSERT_EQ(records[1].params.size(), 1);
    std::string text;
    records[1].params.at(0)->getString(text);
    EXPECT_EQ(text, "plug-1");
    EXPECT_EQ(records[2].desc.path, "rtsp://cam.local/1");
    // Compared with the live layer because the test sets no order itself.
    EXPECT_EQ(records[2].desc.zOrder, context->getSources()->at(2)->getLayer()->getZOrder());

    scene->clearSources();
    scene->deleteContext();
    for (int32_t kind = 7; kind <= 9; ++kind) vcapture::RegisterSourceCreator(kind, old[size_t(kind - 7)]);
}

}  // namespace
