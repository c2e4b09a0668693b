// The tip-notification overlay on a real layer: its play thread paced by a clock whose waits pass
// at once (time jumps to each wait's end), and every frame it hands over drawn by the layer into
// a canvas picture while the thread waits, so pixels are checked where the canvas shows them.
#include "video/sources/notifier.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "platform/gfx/draw.h"
#include "platform/sys/event.h"
#include "tests/tools/gif_writer.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/layer.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/render_device.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/notification_frames.h"

using namespace vcapture;
using platform::gfx::Surface;

namespace {

constexpr int kCanvasWidth = 320;
constexpr int kCanvasHeight = 180;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// What the canvas showed while the play thread waited after one frame.
struct Shown {
    int64_t waitMs = 0;
    LayerSize layerSize;
    Surface canvas;  // empty unless the clock keeps pictures
    uint32_t Pixel(int x, int y) const { return reinterpret_cast<const uint32_t*>(canvas.Row(y))[x]; }
};

// Time moves only by the play thread's waits, each of which passes at once unless the clock is
// held. Before a wait passes, the layer's latest picture is drawn over a black canvas (the canvas
// thread's part: the layer makes its pictures on its first draw after a size change).
class FrameClock final : public platform::sys::IClock {
public:
    explicit FrameClock(CMMFLayer& layer) : layer_(layer) {}

    uint32_t TickMs() const override { return uint32_t(ns_ / 1000000); }
    int64_t Ns() const override { return ns_; }
    void SleepNs(int64_t ns) override { ns_ += ns; }
    bool WaitUntil(platform::sys::Event& stop, int64_t deadlineNs) override {
        if (stop.IsSet()) return true;
        Shown shown{(deadlineNs - ns_) / 1000000, layer_.getSize(), {}};
        if (!layer_.isInitialised()) CMMFLayer::init(&layer_);
        if (keepPictures) {
            shown.canvas.Resize(kCanvasWidth, kCanvasHeight);
            platform::gfx::Clear(shown.canvas.View(), kBlack);
            CMMFLayer::draw(&layer_, shown.canvas.View());
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            shown_.push_back(std::move(shown));
        }
        if (onWait) onWait(Count());
        if (stubborn) {
            open_.Wait();  // a thread busy past its join's bound
        } else if (platform::sys::Event::WaitAny({&stop, &open_}) == 0) {
            return true;
        }
        ns_ = deadlineNs;
        return false;
    }

    void Hold() { open_.Reset(); }
    void Release() { open_.Set(); }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock_);
        return shown_.size();
    }
    std::vector<Shown> Take() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::move(shown_);
    }

    bool keepPictures = true;
    std::atomic<bool> stubborn{false};  // waits end only when released, whatever stop asks
    std::function<void(size_t waits)> onWait;  // on the play thread, before the wait passes

private:
    CMMFLayer& layer_;
    std::atomic<int64_t> ns_{0};
    platform::sys::Event open_{true, true};
    std::mutex lock_;
    std::vector<Shown> shown_;
};

struct NotifierFixture : ::testing::Test {
    NotifierFixture() {
        layer.setKind(kLayerKindNotifier);
        std::filesystem::create_directories(folder);
    }
    ~NotifierFixture() override {
        notifier.reset();
        std::filesystem::remove_all(folder);
    }

    std::string Png(const std::string& name, const cv::Scalar& bgr, int width = 40, int height = 30) {
        const std::string path = (folder / name).string();
        cv::imwrite(path, cv::Mat(height, width, CV_8UC3, bgr));
        return path;
    }
    // A GIF of `frames` frames of `delayCs` each, all of one colour over the whole screen.
    std::string Gif(const std::string& name, int frames, int delayCs, int color = 2) {
        const std::string path = (folder / name).string();
        std::vector<kvtest::GifFramePlan> plan(size_t(frames), kvtest::GifFramePlan{0, 0, 20, 20, delayCs, color});
        EXPECT_TRUE(kvtest::WriteGif(path, 20, 20, plan));
        return path;
    }
    static NotificationTemplate Item(const std::string& name, int32_t kind, const std::string& text,
                                     int32_t x, int32_t y, int32_t width, int32_t height) {
        NotificationTemplate item;
        item.name = name;
        item.kind = kind;
        item.text = text;
        item.x = x;
        item.y = y;
        item.width = width;
        item.height = height;
        return item;
    }
    void Layout(int32_t mode, int32_t duration, int32_t x = 20, int32_t y = 10, int32_t width = 240, int32_t height = 120) {
        notifier->setLayout({x, y, width, height, mode, duration});
    }
    // Once the play thread has shown a frame and hidden the overlay again.
    bool Ended() {
        return kvtest::WaitUntil([&] { return clock.Count() > 0 && !NotifierPlaying() && !layer.isVisible(); });
    }

    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kv-notifier-" + std::to_string(getpid()));
    CMMFLayer layer{nullptr};
    FrameClock clock{layer};
    std::unique_ptr<CNotifier> notifier = std::make_unique<CNotifier>(layer, clock);
};

// The colour at the centre of an item's rectangle, in canvas pixels (layout at 20, 10).
uint32_t CentreOf(const Shown& shown, const NotificationTemplate& item) {
    return shown.Pixel(20 + item.x + item.width / 2, 10 + item.y + item.height / 2);
}

TEST(NotificationText, TheFontSizeIsTheWholePointSizeOfTheHeightTimesOnePointThree) {
    const struct {
        int32_t height;
        float size;
    } cases[] = {{40, 39.0f}, {0, 0.0f}, {1, 0.0f}, {2, 1.3f}, {96, 93.6f}, {-8, -7.8f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(NotificationTextSize(c.height), c.size) << c.height;
}

TEST_F(NotifierFixture, IsTheProcessNotifierOfKindTenWhileItLives) {
    EXPECT_EQ(getNotifier(), notifier.get());
    EXPECT_EQ(notifier->getType(), 10);
    EXPECT_EQ(notifier->getLayer(), &layer);
    notifier->start();
    EXPECT_FALSE(notifier->isRunning());
    notifier.reset();
    EXPECT_EQ(getNotifier(), nullptr);
}

TEST_F(NotifierFixture, ItemsKeepTheirPictureSizeAndRemovingAnUnknownNameChangesNothing) {
    const std::string png = Png("a.png", {0, 0, 255}, 40, 30);
    const std::string gif = Gif("b.gif", 2, 5);
    notifier->addItem(Item("still", 1, png, 0, 0, 10, 10));
    notifier->addItem(Item("gif", 1, gif, 0, 0, 10, 10));
    notifier->addItem(Item("missing", 1, (folder / "none.gif").string(), 0, 0, 10, 10));
    notifier->addItem(Item("line", 0, "Thanks", 0, 0, 10, 10));
    std::vector<NotificationTemplate> items;
    notifier->getItems(items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].pictureWidth, 40);
    EXPECT_EQ(items[0].pictureHeight, 30);
    EXPECT_EQ(items[1].pictureWidth, 20);
    EXPECT_EQ(items[1].pictureHeight, 20);
    EXPECT_EQ(items[2].pictureWidth, 0);
    EXPECT_EQ(items[3].pictureWidth, 0);

    EXPECT_FALSE(notifier->removeItem(Item("nobody", 1, png, 0, 0, 0, 0)));
    EXPECT_FALSE(notifier->updateItem(Item("nobody", 1, png, 0, 0, 0, 0)));
    std::vector<NotificationTemplate> after;
    notifier->getItems(after);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].name, "still");
    EXPECT_TRUE(notifier->removeItem(Item("gif", 0, "", 0, 0, 0, 0)));
    notifier->getItems(after);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].name, "missing");
}

TEST_F(NotifierFixture, PicturesAnimationsAndTextsAreDrawnInTheirRectanglesOverTheScene) {
    const NotificationTemplate still = Item("still", 1, Png("red.png", {0, 0, 255}), 0, 0, 60, 60);
    const NotificationTemplate gif = Item("gif", 1, Gif("green.gif", 3, 5, 2), 80, 0, 60, 60);
    const NotificationTemplate text = Item("text", 0, "HHHHHHHH", 0, 70, 240, 40);
    for (const auto& item : {still, gif, text}) notifier->addItem(item);
    Layout(1, 300);
    notifier->push();
    ASSERT_TRUE(Ended());

    std::vector<Shown> shown = clock.Take();
    ASSERT_EQ(shown.size(), 6u);  // 300 ms in frames of the animation's 50 ms
    // The first picture reaches the layer before its pictures exist, as on the canvas thread.
    const Shown& frame = shown[1];
    EXPECT_EQ(CentreOf(frame, still), 0xFFFF0000u);
    EXPECT_EQ(CentreOf(frame, gif), kvtest::kGifGreen);
    int white = 0, whiteOutside = 0;
    for (int y = 0; y < kCanvasHeight; ++y) {
        for (int x = 0; x < kCanvasWidth; ++x) {
            const bool inText = x >= 20 && x < 260 && y >= 80 && y < 120;
            if (frame.Pixel(x, y) == kWhite) ++(inText ? white : whiteOutside);
        }
    }
    EXPECT_GT(white, 100);
    EXPECT_EQ(whiteOutside, 0);
    // Between the items the area is transparent: the scene shows; outside it nothing is drawn.
    EXPECT_EQ(frame.Pixel(20 + 70, 10 + 30), kBlack);
    EXPECT_EQ(frame.Pixel(10, 5), kBlack);
    EXPECT_EQ(frame.Pixel(20 + 200, 10 + 30), kBlack);
}

TEST_F(NotifierFixture, ModeOneShowsItsDurationInFramesOfTheFrameDelay) {
    clock.keepPictures = false;
    const struct {
        int32_t duration;
        bool animation;
        size_t frames;
        int64_t waitMs;
    } cases[] = {
        {5000, false, 50, 100}, {250, false, 2, 100}, {0, false, 1, 100}, {-300, false, 1, 100},
        {480, true, 24, 20},    {10, true, 1, 20},
    };
    const std::string png = Png("p.png", {255, 0, 0});
    const std::string gif = Gif("g.gif", 7, 2);
    for (const auto& c : cases) {
        notifier->removeItem(Item("picture", 0, "", 0, 0, 0, 0));
        notifier->addItem(Item("picture", 1, c.animation ? gif : png, 0, 0, 40, 40));
        Layout(1, c.duration);
        const int64_t start = clock.Ns();
        notifier->push();
        ASSERT_TRUE(Ended());
        const std::vector<Shown> shown = clock.Take();
        EXPECT_EQ(shown.size(), c.frames) << c.duration;
        for (const Shown& s : shown) EXPECT_EQ(s.waitMs, c.waitMs) << c.duration;
        EXPECT_EQ(clock.Ns() - start, int64_t(c.frames) * c.waitMs * 1000000) << c.duration;
    }
}

TEST_F(NotifierFixture, ModeZeroEndsAfterItsDurationInRunsOfTheLongestAnimation) {
    clock.keepPictures = false;
    notifier->addItem(Item("short", 1, Gif("short.gif", 5, 3), 0, 0, 40, 40));
    notifier->addItem(Item("long", 1, Gif("long.gif", 24, 3), 50, 0, 40, 40));
    notifier->addItem(Item("other", 1, Gif("other.gif", 24, 3), 100, 0, 40, 40));
    Layout(0, 2);
    notifier->push();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(clock.Take().size(), 48u);

    Layout(2, 2);  // never done by itself
    notifier->push();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Count() >= 200; }));
    notifier->show(false);  // a restart outside a preview ends it
    ASSERT_TRUE(Ended());
}

TEST_F(NotifierFixture, AModeZeroPreviewPlaysUntilItIsHidden) {
    clock.keepPictures = false;
    notifier->addItem(Item("gif", 1, Gif("g.gif", 4, 2), 0, 0, 40, 40));
    Layout(0, 1);
    notifier->show(true);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Count() >= 100; }));
    EXPECT_TRUE(NotifierPlaying());
    notifier->show(false);
    ASSERT_TRUE(Ended());
}

TEST_F(NotifierFixture, NotificationsPushedWhileOnePlaysFollowInOrder) {
    const NotificationTemplate picture = Item("picture", 1, Png("red.png", {0, 0, 255}), 0, 0, 60, 60);
    notifier->addItem(picture);
    Layout(1, 300);
    clock.Hold();
    notifier->push();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Count() == 1; }));
    for (const auto& [name, bgr] : {std::pair{"green.png", cv::Scalar(0, 255, 0)}, {"blue.png", cv::Scalar(255, 0, 0)}}) {
        NotificationTemplate next = picture;
        next.text = Png(name, bgr);
        ASSERT_TRUE(notifier->updateItem(next));
        notifier->push();
    }
    clock.Release();
    ASSERT_TRUE(Ended());

    const std::vector<Shown> shown = clock.Take();
    ASSERT_EQ(shown.size(), 9u);
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
    const uint32_t expected[] = {red, red, red, green, green, green, blue, blue, blue};
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(CentreOf(shown[i], picture), expected[i]) << i;
}

TEST_F(NotifierFixture, ALayoutSizeChangeLosesNoFrameAndPlayGoesOnAtTheNewSize) {
    const NotificationTemplate picture = Item("picture", 1, Png("red.png", {0, 0, 255}), 0, 0, 60, 60);
    notifier->addItem(picture);
    Layout(1, 1000, 20, 10, 100, 100);
    clock.onWait = [&](size_t waits) {
        if (waits == 4) Layout(1, 1000, 20, 10, 200, 150);
    };
    notifier->push();
    ASSERT_TRUE(Ended());

    const std::vector<Shown> shown = clock.Take();
    ASSERT_EQ(shown.size(), 10u);
    for (size_t i = 0; i < shown.size(); ++i) {
        const LayerSize expected = i < 4 ? LayerSize{100, 100} : LayerSize{200, 150};
        EXPECT_EQ(shown[i].layerSize, expected) << i;
        EXPECT_EQ(shown[i].waitMs, 100) << i;
    }
    // The layer starts its pictures of the new size with the frame that brought it.
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(CentreOf(shown[i], picture), 0xFFFF0000u) << i;
}

TEST_F(NotifierFixture, UpdatingAnItemDuringAPreviewRestartsThePreviewWithIt) {
    NotificationTemplate picture = Item("picture", 1, Png("red.png", {0, 0, 255}), 0, 0, 60, 60);
    notifier->addItem(picture);
    Layout(1, 1000000000);
    notifier->show(true);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Count() >= 3; }));
    picture.text = Png("blue.png", {255, 0, 0});
    EXPECT_TRUE(notifier->updateItem(picture));
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        const size_t count = clock.Count();
        return count > 0 && CentreOf(clock.Take().back(), picture) == 0xFF0000FFu;
    }));
    EXPECT_TRUE(NotifierPlaying());
    notifier->show(false);
    ASSERT_TRUE(Ended());
}

TEST_F(NotifierFixture, APlayThreadLetGoAfterItsJoinLeavesTheNextPreviewItsQueueAndOverlay) {
    clock.keepPictures = false;
    NotificationTemplate picture = Item("picture", 1, Png("red.png", {0, 0, 255}), 0, 0, 60, 60);
    notifier->addItem(picture);
    Layout(1, 1000000000);
    clock.stubborn = true;
    clock.Hold();
    notifier->show(true);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Count() == 1; }));
    // The preview's thread does not end within the join: it is let go, and the preview starts
    // again on a thread of its own.
    picture.text = Png("blue.png", {255, 0, 0});
    const size_t logStart = kvtest::LogText().size();
    EXPECT_TRUE(notifier->updateItem(picture));
    EXPECT_NE(kvtest::LogText().find("Thread \"Tip notifier\" did not end within 1000 ms; detached", logStart),
              std::string::npos);
    clock.stubborn = false;
    clock.Release();
    // Once released, the thread let go sees its stop and ends without touching the new preview.
    const size_t shown = clock.Count();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Count() > shown + 200; }));
    EXPECT_TRUE(NotifierPlaying());
    EXPECT_TRUE(layer.isVisible());
    notifier->show(false);
    ASSERT_TRUE(Ended());
}

TEST_F(NotifierFixture, HidingWhileNothingPlaysPutsNothingOnTheScene) {
    clock.keepPictures = false;
    notifier->addItem(Item("picture", 1, Png("red.png", {0, 0, 255}), 0, 0, 60, 60));
    Layout(1, 100);
    notifier->show(false);
    notifier->show(false);
    EXPECT_FALSE(NotifierPlaying());
    // Only the notification pushed afterwards plays: one frame of 100 ms.
    notifier->push();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(clock.Take().size(), 1u);
}

TEST_F(NotifierFixture, MissingPicturesDrawNothingAndKeepTheTiming) {
    const struct {
        int32_t mode, duration, width, height;
        size_t frames;
    } cases[] = {{1, 500, 240, 120, 5}, {0, 300, 240, 120, 3}, {2, 300, 240, 120, 3}, {1, 500, 0, 120, 5}, {1, 500, -5, -5, 5}};
    notifier->addItem(Item("gif", 1, (folder / "none.gif").string(), 0, 0, 60, 60));
    notifier->addItem(Item("png", 1, (folder / "none.png").string(), 80, 0, 60, 60));
    for (const auto& c : cases) {
        Layout(c.mode, c.duration, 20, 10, c.width, c.height);
        notifier->push();
        ASSERT_TRUE(Ended());
        const std::vector<Shown> shown = clock.Take();
        EXPECT_EQ(shown.size(), c.frames) << c.mode << " " << c.width;
        for (const Shown& s : shown) {
            EXPECT_EQ(s.waitMs, 100);
            EXPECT_EQ(s.Pixel(20 + 30, 10 + 30), kBlack);
        }
    }
}

TEST_F(NotifierFixture, DestroyingItWhilePlayingEndsThePlayAndHidesTheOverlay) {
    notifier->addItem(Item("picture", 1, Png("red.png", {0, 0, 255}), 0, 0, 60, 60));
    Layout(1, 1000000000);
    clock.Hold();
    notifier->push();
    notifier->push();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clock.Count() == 1; }));
    EXPECT_TRUE(NotifierPlaying());
    notifier.reset();
    EXPECT_FALSE(NotifierPlaying());
    EXPECT_FALSE(layer.isVisible());
    EXPECT_EQ(getNotifier(), nullptr);
}

// The last frame a scene's memory renderer read back (packed BGR).
struct LastFrame {
    static void OnFrame(const FrameReadyInfo* frame, void* user) {
        auto* last = static_cast<LastFrame*>(user);
        std::lock_guard<std::mutex> guard(last->lock);
        last->stride = frame->stride;
        last->pixels.assign(frame->pixels, frame->pixels + frame->size);
    }
    // Blue, green, red at (x, y); all 1 before the first frame.
    std::array<int, 3> At(int x, int y) {
        std::lock_guard<std::mutex> guard(lock);
        if (pixels.empty()) return {1, 1, 1};
        const uint8_t* p = pixels.data() + y * stride + 3 * x;
        return {p[0], p[1], p[2]};
    }
    std::mutex lock;
    int stride = 0;
    std::vector<uint8_t> pixels;
};

// The whole chain on the program's own clock: the first video context makes the overlay, and the
// canvas thread draws a preview over the scene until it is hidden.
TEST(NotifierOnACanvas, APreviewIsDrawnOverTheActiveSceneUntilItIsHidden) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kv-notifier-canvas-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string red = (folder / "red.png").string();
    cv::imwrite(red, cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 255)));
    const SourceCreator old = RegisterSourceCreator(kKindNotifier, &CreateNotifier);

    auto* context = new CVideoContext();
    INotifier* overlay = getNotifier();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(GetNotifierSource()->getType(), 10);
    context->getCanvas()->setSize({64, 36});
    ASSERT_EQ(SetUpRenderDevice(context->getCanvas()), 0);
    LastFrame frame;
    static_cast<CMMFMemoryRenderer*>(context->createRenderer(2))->setFrameCallback(&LastFrame::OnFrame, &frame);

    NotificationTemplate item;
    item.name = "picture";
    item.kind = 1;
    item.text = red;
    item.width = 16;
    item.height = 16;
    overlay->addItem(item);
    overlay->setLayout({8, 4, 16, 16, 1, 600000});
    overlay->show(true);
    const std::array<int, 3> kRed{0, 0, 255}, kSceneBlack{0, 0, 0};
    EXPECT_TRUE(kvtest::WaitUntil([&] { return frame.At(16, 12) == kRed && frame.At(40, 20) == kSceneBlack; }));
    overlay->show(false);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return frame.At(16, 12) == kSceneBlack; }));

    context->deleteContext();
    EXPECT_TRUE(kvtest::WaitUntil([] { return GetNotifierSource() == nullptr; }));
    RegisterSourceCreator(kKindNotifier, old);
    std::filesystem::remove_all(folder);
}

}  // namespace
