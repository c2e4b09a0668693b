/*
 * Drives CVideoContext through its public calls and checks the life of a scene: activation states,
 * the source and renderer factories, layer order, frame rate, and the threads and log lines that
 * come and go with it. The tests share process-wide state, such as the context list, the canvas
 * thread, the notifier and the log file, so each must leave no context behind. Most collect their
 * contexts in the fixture, whose teardown deletes them and expects a count of zero. A test that
 * deletes a context itself first takes it out of that collection.
 */
#include "video/compositor/video_context.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/logfile.h"
#include "compositor_test_support.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/video_threads.h"
#include "tests/tools/wait_for.h"

using kvtest::ScopedCreators;
using kvtest::TestSource;
using vcapture::CVideoContext;

namespace {

// Contexts are destroyed by the canvas thread: tests mark them and wait for the last one.
struct ContextFixture : ::testing::Test {
    ScopedCreators creators;
    std::vector<CVideoContext*> contexts;

    CVideoContext* make() {
        contexts.push_back(new CVideoContext());
        return contexts.back();
    }
    // Deleting a context while others live returns at once; deleting the last one waits for the
    // canvas thread. After the loop the count can therefore be read without a further wait.
    void TearDown() override {
        for (CVideoContext* context : contexts) context->deleteContext();
        EXPECT_EQ(vcapture::ContextCount(), 0);
    }
};

TEST_F(ContextFixture, NewContextIsActive) {
    CVideoContext* context = make();
    EXPECT_TRUE(context->isActive());
    EXPECT_EQ(context->getState(), vcapture::kContextActive);
    EXPECT_EQ(vcapture::GetActiveContext(), context);
}

// With one context the transition argument makes no difference: setActive(false, true) lands
// directly in inactive, where the table in the next test goes from active to stopping.
TEST_F(ContextFixture, SetActiveWithOneContextChangesAtOnce) {
    CVideoContext* context = make();
    TestSource* source = static_cast<TestSource*>(context->createSource(3));
    context->setActive(false, true);
    EXPECT_EQ(context->getState(), vcapture::kContextInactive);
    EXPECT_FALSE(source->isActive());
    context->setActive(true, true);
    EXPECT_EQ(context->getState(), vcapture::kContextActive);
    EXPECT_TRUE(source->isActive());
    EXPECT_TRUE(source->isRunning());
}

TEST_F(ContextFixture, SetActiveTableWithSeveralContexts) {
    CVideoContext* a = make();
    // Needed though never used: with a single context the starting and stopping states would be
    // skipped.
    make();
    using namespace vcapture;
    struct Case {
        int32_t from;
        bool on;
        bool transition;
        int32_t to;
    } const cases[] = {
        {kContextActive, true, true, kContextActive},       {kContextStarting, true, true, kContextActive},
        {kContextInactive, true, true, kContextStarting},   {kContextStopping, true, true, kContextStarting},
        {kContextActive, false, true, kContextStopping},    {kContextStopping, false, true, kContextInactive},
        // A scene left while it starts goes out, else it would end up active beside the next one.
        {kContextInactive, false, true, kContextInactive},  {kContextStarting, false, true, kContextStopping},
        {kContextActive, false, false, kContextInactive},   {kContextStopping, true, false, kContextActive},
    };
    for (const Case& c : cases) {
        // Reach the starting state through the table itself.
        a->setActive(c.from == kContextInactive || c.from == kContextStarting ? false : true, false);
        if (c.from == kContextStarting) a->setActive(true, true);
        if (c.from == kContextStopping) a->setActive(false, true);
        ASSERT_EQ(a->getState(), c.from);
        a->setActive(c.on, c.transition);
        EXPECT_EQ(a->getState(), c.to) << "from " << c.from << " on " << c.on << " transition " << c.transition;
    }
}

TEST_F(ContextFixture, StoppingAnActiveSceneWaitsForTheCanvasThread) {
    CVideoContext* a = make();
    make();
    TestSource* webcam = static_cast<TestSource*>(a->createSource(1));
    TestSource* file = static_cast<TestSource*>(a->createSource(3));
    a->setActive(true, false);
    ASSERT_TRUE(webcam->isRunning());
    a->setActive(false, true);  // stopping: nothing stops yet
    EXPECT_TRUE(a->isStopping());
    EXPECT_TRUE(webcam->isRunning());
    EXPECT_TRUE(webcam->isActive());
    a->setActive(false, true);  // the canvas thread completes it: webcams stop, others keep running
    EXPECT_EQ(a->getState(), vcapture::kContextInactive);
    EXPECT_FALSE(webcam->isRunning());
    EXPECT_TRUE(file->isRunning());
    EXPECT_FALSE(file->isActive());
}

TEST_F(ContextFixture, FactoryMakesSourcesWithTheirLayers) {
    CVideoContext* context = make();
    EXPECT_EQ(context->createSource(0), nullptr);
    EXPECT_EQ(context->createSource(11), nullptr);
    EXPECT_EQ(context->createSource(7), nullptr);  // no creator for this kind in the program
    vcapture::ICaptureSource* first = context->createSource(3);
    vcapture::ICaptureSource* plugin = context->createSource(9);
    ASSERT_TRUE(first && plugin);
    EXPECT_EQ(plugin->getIndex(), first->getIndex() + 1);
    EXPECT_EQ(first->getLayer()->getKind(), 3);
    // The layer's kind need not be the source's: source kind 3 gets layer kind 3, but source kind
    // 9 gets layer kind 0.
    EXPECT_EQ(plugin->getLayer()->getKind(), 0);
    EXPECT_EQ(first->getLayer()->getContext(), context);
    ASSERT_EQ(context->getSources()->size(), 2);
    EXPECT_EQ(context->getCanvas()->getLayers()->at(1), plugin->getLayer());
    EXPECT_EQ(plugin->getLayer()->getZOrder(), 1);

    // The counter is the process's, not the scene's.
    CVideoContext* other = make();
    EXPECT_EQ(other->createSource(3)->getIndex(), plugin->getIndex() + 1);
}

TEST_F(ContextFixture, FactoryMakesWindowAndMemoryRenderers) {
    CVideoContext* context = make();
    EXPECT_EQ(context->createRenderer(0), nullptr);
    EXPECT_EQ(context->createRenderer(3), nullptr);
    vcapture::IVideoRenderer* window = context->createRenderer(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getKind(), vcapture::kRendererNone);  // until a window is bound
    vcapture::IVideoRenderer* renderer = context->createRenderer(2);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getKind(), vcapture::kRendererMemory);
    EXPECT_EQ(context->getRenderers()->size(), 2);
}

TEST_F(ContextFixture, ZOrderMovesLayersAndSourcesTogether) {
    CVideoContext* context = make();
    vcapture::ICaptureSource* s[4];
    for (auto& source : s) source = context->createSource(3);
    // Only the layer is told to move, and the source list has to follow: s0 s1 s2 s3 becomes s3 s0
    // s1 s2 in both.
    s[3]->getLayer()->setZOrder(0);
    vcapture::ILayers& layers = *context->getCanvas()->getLayers();
    vcapture::CVideoSources& sources = *context->getSources();
    vcapture::ICaptureSource* expected[] = {s[3], s[0], s[1], s[2]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sources.at(i), expected[i]);
        EXPECT_EQ(layers.at(i), expected[i]->getLayer());
    }
    // 99 is cut to the last position, 3. The order is then s3 s1 s2 s0, so the removal below takes
    // s0.
    s[0]->getLayer()->setZOrder(99);  // past the end: to the top
    EXPECT_EQ(s[0]->getLayer()->getZOrder(), 3);
    EXPECT_EQ(sources.at(3), s[0]);
    // A source that goes takes its layer with it.
    sources.remove(3);
    EXPECT_EQ(layers.size(), 3);
}

TEST_F(ContextFixture, MaxSourceFrameRateAndActiveWebcam) {
    CVideoContext* context = make();
    EXPECT_DOUBLE_EQ(context->getMaxSourceFrameRate(), 30.0);
    EXPECT_TRUE(context->noActiveWebcam());
    auto* webcam = static_cast<TestSource*>(context->createSource(1));
    auto* media = static_cast<TestSource*>(context->createSource(2));
    webcam->rate = 25.0;
    media->rate = 60.0;
    webcam->start();
    // The webcam runs at 25 and the media source's 60 does not count before it starts, so the
    // result is the floor of 30, the same as with no source.
    EXPECT_DOUBLE_EQ(context->getMaxSourceFrameRate(), 30.0);
    EXPECT_FALSE(context->noActiveWebcam());
    media->start();
    media->setPaused(true);
    // A paused source counts no more than a stopped one; once resumed, its 60 exceeds the floor.
    EXPECT_DOUBLE_EQ(context->getMaxSourceFrameRate(), 30.0);
    media->setPaused(false);
    EXPECT_DOUBLE_EQ(context->getMaxSourceFrameRate(), 60.0);
    webcam->setFlags(webcam->getFlags() | 0x02);
    EXPECT_TRUE(context->noActiveWebcam());
}

// Binary mode keeps the bytes as they are, which matters because callers use the text's size as an
// offset and search for carriage returns.
std::string ReadLog() {
    std::ifstream in(g_logfile.Path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each line appears after the one before it (other test programs may write between them).
void ExpectInOrder(const std::string& log, size_t from, const std::vector<std::string>& lines) {
    size_t at = from;
    for (const std::string& line : lines) {
        const size_t found = log.find(" " + line + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + line.size();
    }
}

TEST_F(ContextFixture, CreationAndDeletionAreLoggedInOrder) {
    const size_t start = ReadLog().size();
    CVideoContext* context = make();
    ExpectInOrder(ReadLog(), start,
                  {"Creating video capture sources", "Creating video capture renderers", "Creating video capture canvas",
                   "Creating chat notifier", "Creating chat notifier layer",
                   "Saving created context to static contexts list"});
    const size_t middle = ReadLog().size();
    // Emptied first so that TearDown does not delete the context a second time. As it is the only
    // one, it is fully destroyed when deleteContext returns, and its last log lines can be read at
    // once.
    contexts.clear();
    context->deleteContext();
    ExpectInOrder(ReadLog(), middle,
                  {"Deleting video context", "Stopping capture sources",
                   "Looking for current context in static context list", "Deleting notifier", "Deleting capture sources",
                   "Deleting renderers", "Deleting canvas", "Canvas thread stopped"});
}

TEST_F(ContextFixture, LastCanvasStopsTheThreadsAndANewOneStartsThem) {
    CVideoContext* first = make();
    ASSERT_TRUE(vcapture::VideoThreadsRunning());
    // Progress is measured from this reading, not from zero. If the wait below runs out after five
    // seconds, the EXPECT after it reports that.
    const uint64_t passes = vcapture::CanvasPassCount();
    kvtest::WaitUntil([&] { return vcapture::CanvasPassCount() >= passes + 3; }, std::chrono::seconds(5));
    EXPECT_GE(vcapture::CanvasPassCount(), passes + 3);  // the clock ticks

    contexts.clear();
    first->deleteContext();  // returns once the canvas thread destroyed it and ended
    EXPECT_EQ(vcapture::ContextCount(), 0);
    EXPECT_EQ(vcapture::CMMFCanvas::canvasCount(), 0);
    EXPECT_FALSE(vcapture::VideoThreadsRunning());
    EXPECT_EQ(vcapture::GetNotifierLayer(), nullptr);

    // Threads and notifier layer are made afresh with the next first context, not once per
    // process. TearDown deletes this one.
    make();
    EXPECT_TRUE(vcapture::VideoThreadsRunning());
    EXPECT_NE(vcapture::GetNotifierLayer(), nullptr);
}

TEST_F(ContextFixture, MarkedContextsAreNeitherActiveNorListedAsActive) {
    CVideoContext* a = make();
    CVideoContext* b = make();
    contexts = {b};
    a->deleteContext();  // another context lives: returns at once
    // The mark alone must be enough here: the canvas thread may not have destroyed the context
    // yet, which is why the count is read only after a wait.
    EXPECT_NE(vcapture::GetActiveContext(), a);
    kvtest::WaitUntil([] { return vcapture::ContextCount() <= 1; }, std::chrono::seconds(5));
    EXPECT_EQ(vcapture::ContextCount(), 1);
    EXPECT_EQ(vcapture::GetActiveContext(), b);
}

vcapture::ICaptureSource* CreateNotifier(CVideoContext&, vcapture::CMMFLayer& layer) {
    return new TestSource(vcapture::kKindNotifier, layer);
}

TEST(VideoContextNotifier, MadeWithTheFirstContextAndDestroyedWithTheLast) {
    // The creator has to be in place before the first context, because the notifier is made along
    // with it. The call hands back the previous creator, which the last line restores for later
    // tests.
    const auto old = vcapture::RegisterSourceCreator(vcapture::kKindNotifier, &CreateNotifier);
    auto* a = new CVideoContext();
    auto* b = new CVideoContext();
    vcapture::ICaptureSource* notifier = vcapture::GetNotifierSource();
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->getLayer(), vcapture::GetNotifierLayer());
    EXPECT_EQ(notifier->getLayer()->getKind(), vcapture::kLayerKindNotifier);
    // The notifier's layer is not listed in the scene's own canvas, so a scene without sources
    // still counts zero layers.
    EXPECT_EQ(a->getCanvas()->getLayers()->size(), 0);
    a->deleteContext();
    b->deleteContext();
    EXPECT_EQ(vcapture::GetNotifierSource(), nullptr);
    vcapture::RegisterSourceCreator(vcapture::kKindNotifier, old);
}

}  // namespace
