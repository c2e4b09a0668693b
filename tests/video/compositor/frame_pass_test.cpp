// The canvas thread composing real scenes: read-back, post-effects, pacing, deletion and
// snapshots, observed through memory renderers while the threads run.
#include "video/compositor/frame_pass.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compositor_test_support.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/effects/effect_transition.h"
#include "video/compositor/effects/unsharp_effects.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/render_device.h"
#include "video/compositor/video_threads.h"

using kvtest::ScopedCreators;
using kvtest::Solid;
using vcapture::CMMFMemoryRenderer;
using vcapture::CVideoContext;
using vcapture::FrameReadyInfo;
using Bgr = std::array<uint8_t, 3>;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// The frames a memory renderer receives on the canvas thread.
class FrameLog {
public:
    static void OnFrame(const FrameReadyInfo* frame, void* user) {
        auto* log = static_cast<FrameLog*>(user);
        std::lock_guard<std::mutex> lock(log->lock_);
        ++log->count_;
        log->width_ = frame->width;
        log->stride_ = frame->stride;
        log->last_.assign(frame->pixels, frame->pixels + frame->size);
        log->changed_.notify_all();
    }
    int count() {
        std::lock_guard<std::mutex> lock(lock_);
        return count_;
    }
    // Waits (bounded) for a frame the test accepts; calls `between` while waiting.
    bool waitFor(const std::function<bool(const FrameLog&)>& accept, const std::function<void()>& between = {}) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::unique_lock<std::mutex> lock(lock_);
        while (std::chrono::steady_clock::now() < deadline) {
            if (count_ > 0 && accept(*this)) return true;
            lock.unlock();
            if (between) between();
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
        return false;
    }
    Bgr at(int x, int y) const {
        const uint8_t* p = last_.data() + y * stride_ + 3 * x;
        return {p[0], p[1], p[2]};
    }
    int width() const { return width_; }
    size_t size() const { return last_.size(); }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
    int width_ = 0;
    int stride_ = 0;
    std::vector<uint8_t> last_;
};

// A 64 x 36 scene set up for composition: red on the left half, blue on the right.
struct SceneFixture : ::testing::Test {
    static constexpr int kW = 64;
    static constexpr int kH = 36;
    ScopedCreators creators;
    CVideoContext* context = new CVideoContext();
    vcapture::CMMFCanvas* canvas = context->getCanvas();
    std::vector<std::pair<vcapture::CMMFLayer*, std::vector<uint8_t>>> layers;
    FrameLog frames;

    void SetUp() override {
        canvas->setSize({kW, kH});
        ASSERT_EQ(vcapture::SetUpRenderDevice(canvas), 0);
        addLayer(0, {0, 0, 255, 0});
        addLayer(kW / 2, {255, 0, 0, 0});
        auto* memory = static_cast<CMMFMemoryRenderer*>(context->createRenderer(2));
        memory->setFrameCallback(&FrameLog::OnFrame, &frames);
    }
    void TearDown() override { context->deleteContext(); }

    void addLayer(int x, std::array<uint8_t, 4> bgr) {
        vcapture::CMMFLayer* layer = context->createSource(3)->getLayer();
        layer->setPosition({x, 0});
        layer->setSize({kW / 2, kH});
        layers.emplace_back(layer, Solid(8, 8, bgr, 3));
    }
    // What a source thread does: hands its layer a new frame.
    void feed() {
        for (auto& [layer, pixels] : layers) layer->sendFrame(pixels.data(), 8, 8, vcapture::kPixelBgr24, nullptr);
    }
    bool waitForHalves(Bgr left, Bgr right) {
        return frames.waitFor(
            [&](const FrameLog& f) { return f.at(0, 0) == left && f.at(kW - 1, kH - 1) == right; },
            [&] { feed(); });
    }
};

TEST_F(SceneFixture, SolidLayersReadBackAsExactBgr) {
    ASSERT_TRUE(waitForHalves({0, 0, 255}, {255, 0, 0}));
    frames.waitFor([&](const FrameLog& f) {
        EXPECT_EQ(f.width(), kW);
        EXPECT_EQ(f.size(), size_t(3 * kW * kH));
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) wrong += f.at(x, y) != (x < kW / 2 ? Bgr{0, 0, 255} : Bgr{255, 0, 0});
        EXPECT_EQ(wrong, 0);
        return true;
    });
}

TEST_F(SceneFixture, EnabledInvertChangesTheReadBackByItsFormula) {
    ASSERT_TRUE(waitForHalves({0, 0, 255}, {255, 0, 0}));
    {
        CAutoLock lock(vcapture::CanvasLock());
        for (vcapture::IVideoEffect* effect : capture::CollectionRange(*canvas->getEffects()))
            if (std::string_view(effect->getName()) == "Invert") effect->setEnabled(true);
    }
    // Every colour channel becomes 255 minus itself.
    EXPECT_TRUE(waitForHalves({255, 255, 0}, {0, 255, 255}));
    {
        CAutoLock lock(vcapture::CanvasLock());
        for (vcapture::IVideoEffect* effect : capture::CollectionRange(*canvas->getEffects()))
            effect->setEnabled(false);
    }
    EXPECT_TRUE(waitForHalves({0, 0, 255}, {255, 0, 0}));
}

TEST_F(SceneFixture, LoadingScreenBlursTheFrameAndWritesLoading) {
    canvas->setSize({320, 180});
    ASSERT_TRUE(frames.waitFor([](const FrameLog& f) { return f.width() == 320; }, [&] { feed(); }));
    canvas->setLoading(true);
    // The red layer is blurred into its surroundings, and white text sits at half height.
    EXPECT_TRUE(frames.waitFor(
        [](const FrameLog& f) {
            if (f.width() != 320 || f.at(20, 18) == Bgr{0, 0, 255} || f.at(20, 18) == Bgr{0, 0, 0}) return false;
            for (int y = 90; y < 110; ++y)
                for (int x = 100; x < 220; ++x)
                    if (f.at(x, y) == Bgr{255, 255, 255}) return true;
            return false;
        },
        [&] { feed(); }));
    canvas->setLoading(false);
}

TEST_F(SceneFixture, SnapshotIsWrittenOnceEvenWhenNoFramesAreWanted) {
    auto* memory = static_cast<CMMFMemoryRenderer*>(context->getRenderers()->at(0));
    memory->setFramesWantedPredicate([] { return int32_t(0); });
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "kv_frame_pass_snapshot.png";
    std::filesystem::remove(path);
    context->takeSnapshot(path.string().c_str());
    // The pending path empties once the write has finished.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return std::filesystem::exists(path) && !canvas->snapshotPending(); }, kPatience));
    std::filesystem::remove(path);
    const uint64_t passes = vcapture::CanvasPassCount();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return vcapture::CanvasPassCount() >= passes + 5; }, kPatience));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A path the image writer cannot handle is dropped without ending the composition.
    context->takeSnapshot("/nonexistent-folder/x.unknown");
    const int before = frames.count();
    memory->setFramesWantedPredicate(nullptr);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return frames.count() >= before + 2; }, kPatience));
    EXPECT_FALSE(canvas->snapshotPending());
}

// Passes over about two seconds follow the frame rate: ticks that came while a pass ran are
// dropped, so there are never more passes than ticks.
TEST_F(SceneFixture, PassesFollowTheFrameRate) {
    for (float rate : {30.0f, 25.0f}) {
        canvas->setFrameRate(rate);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const uint64_t before = vcapture::CanvasPassCount();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double passes = double(vcapture::CanvasPassCount() - before);
        const double expected = seconds * rate;
        EXPECT_LE(passes, expected * 1.15 + 2) << rate;
        EXPECT_GE(passes, expected * 0.3) << rate;  // a loaded machine slows the clock, never speeds it
    }
    canvas->setFrameRate(30.0f);
}

// A scene the canvas thread leaves alone (it is inactive): the test makes each pass itself with
// the canvas thread's compose and serve steps and reads what a memory renderer got.
struct DirectPassFixture : ::testing::Test {
    static constexpr int kW = 64;
    static constexpr int kH = 36;
    ScopedCreators creators;
    CVideoContext* context = new CVideoContext();
    vcapture::CMMFCanvas* canvas = context->getCanvas();
    platform::sys::Event stop{true};
    vcapture::FramePass pass{stop};
    std::vector<uint8_t> received;
    std::function<void()> whileServed;

    void SetUp() override {
        context->setActive(false, false);
        canvas->setSize({kW, kH});
        ASSERT_EQ(vcapture::SetUpRenderDevice(canvas), 0);
        auto* memory = static_cast<CMMFMemoryRenderer*>(context->createRenderer(2));
        memory->setFrameCallback(&OnFrame, this);
    }
    void TearDown() override { context->deleteContext(); }

    static void OnFrame(const FrameReadyInfo* frame, void* user) {
        auto* self = static_cast<DirectPassFixture*>(user);
        self->received.assign(frame->pixels, frame->pixels + frame->size);
        if (self->whileServed) self->whileServed();
    }
    vcapture::CMMFLayer* addLayer(const std::vector<uint8_t>& bgra, int width, int height) {
        vcapture::CMMFLayer* layer = context->createSource(3)->getLayer();
        layer->setPosition({0, 0});
        layer->setSize({kW, kH});
        layer->sendFrame(bgra.data(), width, height, vcapture::kPixelBgra32, nullptr);
        vcapture::CMMFLayer::init(layer);
        return layer;
    }
    void passOnce() {
        CAutoLock lock(vcapture::CanvasLock());
        pass.composeCanvas(*canvas);
        pass.serveRenderers(*context);
    }
    // Pixels of the last frame that differ from expected(x, y) where it gives a colour.
    int wrongPixels(const std::function<std::optional<Bgr>(int, int)>& expected) const {
        if (received.size() != size_t(3 * kW * kH)) return kW * kH;
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = received.data() + 3 * (y * kW + x);
                const std::optional<Bgr> want = expected(x, y);
                wrong += want && Bgr{p[0], p[1], p[2]} != *want;
            }
        return wrong;
    }
};

// Opaque, every pixel its own colour.
std::vector<uint8_t> Ramp() {
    std::vector<uint8_t> bgra(size_t(4 * DirectPassFixture::kW * DirectPassFixture::kH));
    for (int y = 0; y < DirectPassFixture::kH; ++y)
        for (int x = 0; x < DirectPassFixture::kW; ++x) {
            uint8_t* p = bgra.data() + 4 * (y * DirectPassFixture::kW + x);
            p[0] = uint8_t(4 * x), p[1] = uint8_t(7 * y), p[2] = uint8_t(x + y), p[3] = 255;
        }
    return bgra;
}

std::optional<Bgr> RampAt(int x, int y) { return Bgr{uint8_t(4 * x), uint8_t(7 * y), uint8_t(x + y)}; }

// A lone opaque layer of the canvas's size is served as it is; whatever the scene does next
// (move it, scale it, put a layer over it, hide that again), the next pass shows exactly that.
TEST_F(DirectPassFixture, ALoneLayerIsServedAsItIsAndEveryLaterSceneIsComposedWhole) {
    vcapture::CMMFLayer* ramp = addLayer(Ramp(), kW, kH);
    const Bgr black{0, 0, 0}, green{0, 255, 0};
    vcapture::CMMFLayer* patch = nullptr;
    struct Step {
        const char* scene;
        std::function<void()> change;
        std::function<std::optional<Bgr>(int, int)> expected;  // nothing: a scaled blend
    };
    const Step steps[] = {
        {"lone layer", [] {}, RampAt},
        {"moved right by 8", [&] { ramp->setPosition({8, 0}); },
         [&](int x, int y) { return x < 8 ? black : RampAt(x - 8, y); }},
        {"back at the origin", [&] { ramp->setPosition({0, 0}); }, RampAt},
        {"a green patch over it",
         [&] {
             patch = addLayer(Solid(8, 8, {0, 255, 0, 255}), 8, 8);
             patch->setSize({16, 16});
         },
         [&](int x, int y) { return x < 16 && y < 16 ? green : RampAt(x, y); }},
        {"the patch hidden", [&] { patch->setVisible(false); }, RampAt},
        {"half as wide", [&] { ramp->setSize({kW / 2, kH}); },
         [&](int x, int) { return x < kW / 2 ? std::nullopt : std::optional<Bgr>(black); }},
        {"whole again", [&] { ramp->setSize({kW, kH}); }, RampAt},
    };
    for (const Step& step : steps) {
        step.change();
        passOnce();
        EXPECT_EQ(wrongPixels(step.expected), 0) << step.scene;
    }
}

// An empty scene is black, also after whatever was drawn into its canvas before.
TEST_F(DirectPassFixture, AnEmptySceneIsBlackWhateverItsCanvasShowedBefore) {
    const std::vector<uint8_t> pixels = Ramp();
    vcapture::CMMFLayer* ramp = addLayer(pixels, kW, kH);
    ramp->setVisible(false);
    // Hiding releases the layer's frames: shown again, it waits for its source's next one.
    const auto show = [&] {
        ramp->setVisible(true);
        vcapture::CMMFLayer::init(ramp);
        ramp->sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, nullptr);
    };
    const auto black = [](int, int) { return std::optional<Bgr>(Bgr{0, 0, 0}); };
    const auto white = [](int, int) { return std::optional<Bgr>(Bgr{255, 255, 255}); };
    const auto invert = [&](bool on) {
        for (vcapture::IVideoEffect* effect : capture::CollectionRange(*canvas->getEffects()))
            if (std::string_view(effect->getName()) == "Invert") effect->setEnabled(on);
    };
    struct Step {
        const char* scene;
        std::function<void()> change;
        std::function<std::optional<Bgr>(int, int)> expected;
    };
    const Step steps[] = {
        {"empty", [] {}, black},
        {"still empty", [] {}, black},
        {"the layer shown", show, RampAt},
        {"the layer hidden", [&] { ramp->setVisible(false); }, black},
        {"inverted", [&] { invert(true); }, white},
        {"not inverted", [&] { invert(false); }, black},
        {"the layer moved and shown", [&] { ramp->setPosition({8, 0}), show(); },
         [](int x, int y) { return x < 8 ? Bgr{0, 0, 0} : RampAt(x - 8, y); }},
        {"hidden again", [&] { ramp->setVisible(false); }, black},
        {"resized there and back", [&] { canvas->setSize({kW / 2, kH / 2}), canvas->setSize({kW, kH}); }, black},
    };
    for (const Step& step : steps) {
        {
            CAutoLock lock(vcapture::CanvasLock());
            step.change();
        }
        passOnce();
        EXPECT_EQ(wrongPixels(step.expected), 0) << step.scene;
    }
}

// The lone layer's picture is read by the renderers in place: a source handing the layer a
// picture of another size (which frees the slots) waits until the renderers are served.
TEST_F(DirectPassFixture, AFrameSentWhileTheLonePictureIsServedWaitsForTheServe) {
    vcapture::CMMFLayer* ramp = addLayer(Ramp(), kW, kH);
    const std::vector<uint8_t> smaller = Solid(kW / 2, kH / 2, {255, 255, 255, 255});
    std::atomic<bool> sent{false};
    bool sentWhileServed = true;
    std::thread source;
    whileServed = [&] {
        if (source.joinable()) return;
        source = std::thread([&] {
            ramp->sendFrame(smaller.data(), kW / 2, kH / 2, vcapture::kPixelBgra32, nullptr);
            sent = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sentWhileServed = sent.load();
    };
    passOnce();
    source.join();
    EXPECT_FALSE(sentWhileServed);
    EXPECT_EQ(wrongPixels(RampAt), 0);
}

// A lone layer that the target already holds is not drawn again; every change that alters what
// it draws is. A mark put into the target tells whether the pass drew: a drawn pass paints the
// corner outside the layer black.
TEST_F(DirectPassFixture, ALoneLayerIsDrawnAgainOnlyWhenWhatItDrawsChanged) {
    const std::vector<uint8_t> pixels = Ramp();
    vcapture::CMMFLayer* ramp = addLayer(pixels, kW, kH);
    ramp->setSize({kW / 2, kH / 2});
    vcapture::CMMFLayer* second = nullptr;
    const Bgr mark{255, 0, 255};
    const auto putMark = [&] {
        uint8_t* p = canvas->target()->View().Row(kH - 1) + 4 * (kW - 1);
        p[0] = mark[0], p[1] = mark[1], p[2] = mark[2], p[3] = 255;
    };
    const auto cornerAfterPass = [&] {
        putMark();
        passOnce();
        const uint8_t* p = received.data() + 3 * ((kH - 1) * kW + kW - 1);
        return Bgr{p[0], p[1], p[2]};
    };
    passOnce();
    struct Step {
        const char* change;
        std::function<void()> run;
        bool drawn;
    };
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"a new frame", [&] { ramp->sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, nullptr); }, true},
        {"nothing after it", [] {}, false},
        {"moved", [&] { ramp->setPosition({1, 0}); }, true},
        {"resized", [&] { ramp->setSize({kW / 2, kH / 3}); }, true},
        {"cropped", [&] { ramp->setSourceRect(0, 0, kW / 2, kH / 2); }, true},
        {"rounded", [&] { ramp->setCornerRadii({4, 4, 4, 4}); }, true},
        {"nothing after them", [] {}, false},
        {"a second layer shown",
         [&] {
             second = addLayer(Solid(8, 8, {0, 255, 0, 255}), 8, 8);
             second->setSize({8, 8});
         },
         true},
        {"the second hidden", [&] { second->setVisible(false); }, true},
        {"nothing once alone again", [] {}, false},
        {"the canvas resized and back", [&] { canvas->setSize({kW / 2, kH / 2}), canvas->setSize({kW, kH}); }, true},
        {"hidden", [&] { ramp->setVisible(false); }, true},
        {"shown again", [&] { ramp->setVisible(true); }, true},
    };
    for (const Step& step : steps) {
        {
            CAutoLock lock(vcapture::CanvasLock());
            step.run();
        }
        const Bgr expected = step.drawn ? Bgr{0, 0, 0} : mark;
        EXPECT_EQ(cornerAfterPass(), expected) << step.change;
    }
}

// A captured picture the source rewrites counts as new only with its serial moved on.
TEST_F(DirectPassFixture, ALoneCapturedPictureIsDrawnAgainWhenItsSerialMoves) {
    auto shared = std::make_shared<vcapture::SharedPicture>();
    shared->picture.Resize(kW, kH);
    platform::gfx::Clear(shared->picture.View(), 0xFFFF0000);
    shared->opaque = true;
    vcapture::CMMFLayer* layer = context->createSource(3)->getLayer();
    layer->setKind(5);
    layer->setSharedPicture(shared);
    layer->setSize({kW / 2, kH / 2});
    ASSERT_TRUE(vcapture::CMMFLayer::init(layer));
    passOnce();
    EXPECT_EQ(wrongPixels([](int x, int y) { return std::optional<Bgr>(x < kW / 2 && y < kH / 2 ? Bgr{0, 0, 255} : Bgr{0, 0, 0}); }), 0);
    const auto rewrite = [&](uint32_t argb, bool newSerial) {
        std::lock_guard<std::mutex> lock(shared->lock);
        platform::gfx::Clear(shared->picture.View(), argb);
        shared->serial += newSerial;
    };
    rewrite(0xFF00FF00, false);
    passOnce();
    EXPECT_EQ(received[0], 0);
    EXPECT_EQ(received[2], 255);  // still the red the target holds
    rewrite(0xFF00FF00, true);
    passOnce();
    EXPECT_EQ(wrongPixels([](int x, int y) { return std::optional<Bgr>(x < kW / 2 && y < kH / 2 ? Bgr{0, 255, 0} : Bgr{0, 0, 0}); }), 0);
}

// Skin-toned with a fine grain on the left, blue on the right from column kSkinEnd.
constexpr int kSkinEnd = 44;
std::vector<uint8_t> GrainySkinBesideBlue() {
    std::vector<uint8_t> bgra(size_t(4 * DirectPassFixture::kW * DirectPassFixture::kH));
    for (int y = 0; y < DirectPassFixture::kH; ++y)
        for (int x = 0; x < DirectPassFixture::kW; ++x) {
            uint8_t* p = bgra.data() + 4 * (y * DirectPassFixture::kW + x);
            const int grain = (x + y) % 2 ? 12 : -12;
            const std::array<int, 3> colour = x < kSkinEnd ? std::array<int, 3>{120 + grain, 150 + grain, 200 + grain}
                                                           : std::array<int, 3>{200, 60, 30};
            p[0] = uint8_t(colour[0]), p[1] = uint8_t(colour[1]), p[2] = uint8_t(colour[2]), p[3] = 255;
        }
    return bgra;
}

// A lone webcam picture of the canvas's size is served as it is only while no skin smoothing is
// drawn over it: with a radius the read-back shows the skin evened out and the background as sent.
TEST_F(DirectPassFixture, ALoneWebcamPictureShowsItsSkinSmoothing) {
    const std::vector<uint8_t> frame = GrainySkinBesideBlue();
    const auto sent = [&](int x, int y) {
        const uint8_t* p = frame.data() + 4 * (y * kW + x);
        return Bgr{p[0], p[1], p[2]};
    };
    // The grain left in the skin's inside, away from the borders the overlay leaves clear.
    const auto skinGrain = [&](const auto& at) {
        int sum = 0;
        for (int y = 4; y < kH - 4; ++y)
            for (int x = 4; x < kSkinEnd - 4; ++x) sum += std::abs(int(at(x, y)[1]) - int(at(x + 1, y)[1]));
        return sum;
    };
    const auto shown = [&](int x, int y) {
        const uint8_t* p = received.data() + 3 * (y * kW + x);
        return Bgr{p[0], p[1], p[2]};
    };
    struct Case {
        int radius;
        bool smoothed;
    };
    vcapture::CMMFLayer* layer = addLayer(frame, kW, kH);
    layer->setKind(1);
    // Off, on, out of range, and on again.
    for (const Case& c : {Case{0, false}, Case{5, true}, Case{31, false}, Case{5, true}}) {
        SCOPED_TRACE(c.radius);
        canvas->getSkinSmoothing()->getProperties()[0].value = c.radius;
        layer->sendFrame(frame.data(), kW, kH, vcapture::kPixelBgra32, nullptr);
        passOnce();
        ASSERT_EQ(received.size(), size_t(3 * kW * kH));
        EXPECT_EQ(wrongPixels([&](int x, int y) -> std::optional<Bgr> {
                      if (c.smoothed && x < kSkinEnd + 2) return std::nullopt;
                      return sent(x, y);
                  }),
                  0);
        if (c.smoothed) {
            EXPECT_LT(skinGrain(shown), skinGrain(sent) * 3 / 4);
        }
    }
}

TEST(FramePass, MarkedContextIsDestroyedOnTheCanvasThread) {
    static std::thread::id destroyedOn;
    struct Probe : vcapture::ICaptureSource {
        explicit Probe(vcapture::CMMFLayer& layer) : ICaptureSource(nullptr, 3), layer_(&layer) {}
        ~Probe() override {
            destroyedOn = std::this_thread::get_id();
            layer_->removeFromCanvas();
        }
        vcapture::CMMFLayer* getLayer() override { return layer_; }
        double getFrameRate() const override { return 0.0; }
        vcapture::CMMFLayer* layer_;
    };
    const vcapture::SourceCreator old = vcapture::RegisterSourceCreator(
        3, [](CVideoContext&, vcapture::CMMFLayer& layer) -> vcapture::ICaptureSource* { return new Probe(layer); });
    CVideoContext* keeper = new CVideoContext();  // keeps the threads running
    CVideoContext* doomed = new CVideoContext();
    doomed->createSource(3);
    const int32_t count = vcapture::ContextCount();
    doomed->deleteContext();
    kvtest::WaitUntil([&] { return vcapture::ContextCount() != count; }, kPatience);
    EXPECT_EQ(vcapture::ContextCount(), count - 1);
    EXPECT_NE(destroyedOn, std::thread::id());
    EXPECT_NE(destroyedOn, std::this_thread::get_id());
    keeper->deleteContext();
    vcapture::RegisterSourceCreator(3, old);
}

// Switching scenes: an entering scene without sources takes over on the next pass; one with
// sources plays the leaving scene's transition, whose frames reach the entering scene's
// renderers, and then takes over.
TEST_F(SceneFixture, SceneChangesCompleteWithAndWithoutTransition) {
    ASSERT_TRUE(waitForHalves({0, 0, 255}, {255, 0, 0}));
    CVideoContext* empty = new CVideoContext();
    empty->setActive(false, false);
    empty->setActive(true, true);
    context->setActive(false, true);
    const auto settled = [&](CVideoContext* on, CVideoContext* off) {
        return kvtest::WaitUntil([&] { return on->isActive() && !off->isActive(); }, kPatience);
    };
    EXPECT_TRUE(settled(empty, context));

    {
        CAutoLock lock(vcapture::CanvasLock());
        auto* transition = vcapture::FindTransition(*empty->getCanvas()->getEffects());
        ASSERT_NE(transition, nullptr);
        transition->getProperties()[1].text = "Cross-Fade";
    }
    const int before = frames.count();
    context->setActive(true, true);
    empty->setActive(false, true);
    EXPECT_TRUE(settled(context, empty));
    // The thirteen transition frames at 30 fps, besides the frames composed after it.
    EXPECT_GE(frames.count() - before, 13);
    empty->deleteContext();
}

}  // namespace
