/*
 * Checks that memory renderers hand the composed canvas to a callback as packed BGR frames, and
 * covers snapshots, the mutex name and copying. The fixture builds a scene with a red and a blue
 * half; a test creates renderers, gives them a callback and calls composeAndServe(), which draws
 * the layers and then lets every renderer deliver. OnFrame() stores what arrives in a Received
 * object. The real canvas thread works on the same scene, so composition holds the canvas lock and
 * deliveries from other threads are ignored.
 */
#include "video/compositor/memory_renderer.h"

#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "base/kv_except.h"
#include "compositor_test_support.h"
#include "platform/gfx/draw.h"
#include "platform/sys/named_mutex.h"
#include "video/compositor/render_device.h"
#include "video/compositor/video_context.h"

using kvtest::ScopedCreators;
using kvtest::Solid;
using vcapture::CMMFMemoryRenderer;
using vcapture::CVideoContext;
using vcapture::FrameReadyInfo;

namespace {

// Counts the frames of the test's own compositions: the real canvas thread composes the same
// scene meanwhile, and its deliveries are not the test's.
struct Received {
    // Taken at construction, so a Received has to be created on the thread that calls
    // composeAndServe().
    const std::thread::id owner = std::this_thread::get_id();
    int calls = 0;
    FrameReadyInfo info{};
    std::vector<uint8_t> pixels;
};

void OnFrame(const FrameReadyInfo* frame, void* user) {
    auto* received = static_cast<Received*>(user);
    // Returns before touching any field, so the canvas thread never writes to what the test reads
    // and no lock is needed here.
    if (std::this_thread::get_id() != received->owner) return;
    ++received->calls;
    received->info = *frame;
    // The bytes are copied so that later checks do not depend on how long the renderer's buffer
    // stays valid.
    received->pixels.assign(frame->pixels, frame->pixels + frame->size);
}

// A result of 0 tells the renderer to hold its frames back.
int32_t NoFramesWanted() { return 0; }

// A scene with a 64 x 36 canvas, set up for composition, holding two solid layers: a red one
// over the left half and a blue one over the right half.
struct RendererFixture : ::testing::Test {
    static constexpr int kW = 64;
    static constexpr int kH = 36;
    // Members are constructed in the order of declaration, so the creators are in place before the
    // context is made.
    ScopedCreators creators;
    CVideoContext* context = new CVideoContext();
    vcapture::CMMFCanvas* canvas = context->getCanvas();

    void SetUp() override {
        // The size is set before the render device, and both before the layers. The assertion ends
        // the set-up if there is no device to draw with.
        canvas->setSize({kW, kH});
        ASSERT_EQ(vcapture::SetUpRenderDevice(canvas), 0);
        addLayer(0, {0, 0, 255, 0});
        addLayer(kW / 2, {255, 0, 0, 0});
    }
    // The context is given up through deleteContext(), not with delete.
    void TearDown() override { context->deleteContext(); }

    void addLayer(int x, std::array<uint8_t, 4> bgr) {
        vcapture::CMMFLayer* layer = context->createSource(3)->getLayer();
        layer->setPosition({x, 0});
        layer->setSize({kW / 2, kH});
        // An 8 x 8 picture is enough: the layer size set above stretches it over 32 x 36 canvas
        // pixels, and a single colour stays the same when scaled.
        const auto pixels = Solid(8, 8, bgr, 3);
        layer->sendFrame(pixels.data(), 8, 8, vcapture::kPixelBgr24, nullptr);
        vcapture::CMMFLayer::init(layer);
        layer->sendFrame(pixels.data(), 8, 8, vcapture::kPixelBgr24, nullptr);
    }
    // One composition of the canvas, as the canvas thread does it, then the renderers.
    void composeAndServe() {
        // Held through drawing and delivery, so the canvas thread cannot redraw the target between
        // the two.
        CAutoLock lock(vcapture::CanvasLock());
        platform::gfx::Clear(canvas->target()->View(), 0xFF000000);
        for (vcapture::ILayer* layer : capture::CollectionRange(*canvas->getLayers()))
            vcapture::CMMFLayer::draw(static_cast<vcapture::CMMFLayer*>(layer), canvas->target()->View());
        // The renderers run only after the last layer is drawn, so they see a finished picture.
        // The unchecked cast relies on every renderer in the scene being a memory renderer.
        for (vcapture::IVideoRenderer* renderer : capture::CollectionRange(*context->getRenderers()))
            static_cast<CMMFMemoryRenderer*>(renderer)->deliver(*canvas, canvas->target()->View());
    }
    // Each call creates another renderer in the context, so a test that needs the same one twice
    // keeps the pointer.
    CMMFMemoryRenderer* renderer() { return static_cast<CMMFMemoryRenderer*>(context->createRenderer(2)); }
};

TEST_F(RendererFixture, ReceivesPackedBgrFramesOfTheCanvasSize) {
    CMMFMemoryRenderer* memory = renderer();
    Received received;
    memory->setFrameCallback(&OnFrame, &received);
    // Starting at -1 shows that the zeros were written by the call: before the first frame the
    // size is 0 x 0.
    int32_t w = -1, h = -1;
    memory->getLastFrameSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    composeAndServe();
    // An assertion, because without a frame the pixel vector is empty and the lookups below would
    // read past its end.
    ASSERT_EQ(received.calls, 1);
    const FrameReadyInfo& info = received.info;
    EXPECT_EQ(info.pixelLayout, 1);
    EXPECT_EQ(info.bytesPerPixel, 3);
    EXPECT_EQ(info.width, kW);
    EXPECT_EQ(info.height, kH);
    // Rows follow each other without padding: 3 * 64 = 192 bytes per row and 6912 bytes per frame.
    EXPECT_EQ(info.stride, 3 * kW);
    EXPECT_EQ(info.size, 3 * kW * kH);
    const auto at = [&](int x, int y) {
        const uint8_t* p = received.pixels.data() + y * info.stride + 3 * x;
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0), (std::array<uint8_t, 3>{0, 0, 255}));
    // Columns 31 and 32 are the two sides of the border between the layers, so a shift by one
    // pixel would be noticed.
    EXPECT_EQ(at(kW / 2 - 1, kH - 1), (std::array<uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(at(kW / 2, 0), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(at(kW - 1, kH - 1), (std::array<uint8_t, 3>{255, 0, 0}));
    memory->getLastFrameSize(w, h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
}

TEST_F(RendererFixture, PredicateHoldsFramesBackButNotASnapshot) {
    CMMFMemoryRenderer* memory = renderer();
    Received received;
    memory->setFrameCallback(&OnFrame, &received);
    memory->setFramesWantedPredicate(&NoFramesWanted);
    composeAndServe();
    EXPECT_EQ(received.calls, 0);

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kv_memory_renderer_snapshot.png";
    // A picture left by an earlier run would otherwise pass for the new snapshot.
    std::filesystem::remove(file);
    // This only places the request; the picture is written during a composition, even though the
    // predicate still refuses frames.
    context->takeSnapshot(file.c_str());
    composeAndServe();
    EXPECT_FALSE(canvas->snapshotPending());
    const cv::Mat written = cv::imread(file.string());
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.cols, kW);
    EXPECT_EQ(written.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
    std::filesystem::remove(file);

    // A path the image writer cannot handle is dropped without a word.
    context->takeSnapshot("/nonexistent-folder/shot.unknown");
    composeAndServe();
    // The failed request is cleared as well, so it is not tried again with each frame.
    EXPECT_FALSE(canvas->snapshotPending());
}

TEST_F(RendererFixture, EveryMemoryRendererGetsItsOwnFrame) {
    Received first, second;
    // Two calls of renderer() make two separate renderers, each with its own receiver.
    renderer()->setFrameCallback(&OnFrame, &first);
    renderer()->setFrameCallback(&OnFrame, &second);
    composeAndServe();
    composeAndServe();
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(first.pixels, second.pixels);
}

TEST_F(RendererFixture, CanvasResizeMakesFramesOfTheNewSize) {
    CMMFMemoryRenderer* memory = renderer();
    Received received;
    memory->setFrameCallback(&OnFrame, &received);
    // composeAndServe() asks the canvas for its target on each pass, so the next frame already has
    // the new size, 3 * 32 * 18 = 1728 bytes.
    canvas->setSize({32, 18});
    composeAndServe();
    EXPECT_EQ(received.info.width, 32);
    EXPECT_EQ(received.info.size, 3 * 32 * 18);
}

TEST(MemoryRenderer, MutexNameOpensTheNamedMutex) {
    CMMFMemoryRenderer memory;
    // A null name is accepted and stands for no mutex; it reads back as an empty string.
    EXPECT_NO_THROW(memory.setMutexName(nullptr));
    EXPECT_STREQ(memory.getMutexName(), "");
    memory.setMutexName("kv_memory_renderer_test");
    EXPECT_STREQ(memory.getMutexName(), "kv_memory_renderer_test");
    // Setting the name opens the mutex without taking it.
    EXPECT_FALSE(platform::sys::NamedMutex::IsHeld("kv_memory_renderer_test"));
    EXPECT_THROW(memory.setMutexName("bad/name"), CKVExcept);
    // The name is stored even when opening the mutex throws, so it reads back until another one is
    // set.
    EXPECT_STREQ(memory.getMutexName(), "bad/name");
    memory.setMutexName(nullptr);
    EXPECT_STREQ(memory.getMutexName(), "");
}

TEST(MemoryRenderer, EqualityAndAssignment) {
    CMMFMemoryRenderer a, b;
    uint8_t buffer[16];
    EXPECT_TRUE(a.isEqual(b));
    // The buffer takes part in the comparison, so two renderers that were equal now differ.
    a.setBuffer(buffer, sizeof buffer);
    EXPECT_FALSE(a.isEqual(b));
    b.assign(a);
    EXPECT_TRUE(a.isEqual(b));
    // assign() copies the pointer and not the bytes, so both renderers now refer to the same
    // memory.
    EXPECT_EQ(b.getBuffer(), buffer);
    EXPECT_EQ(b.getPixelLayout(), 1);
}

}  // namespace
