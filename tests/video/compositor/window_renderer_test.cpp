// The window renderer presenting into a recording preview sink.
#include "video/compositor/window_renderer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compositor_test_support.h"
#include "platform/gfx/draw.h"
#include "video/compositor/video_context.h"
#include "tests/tools/wait_for.h"

using vcapture::CMMFWindowRenderer;
using Bgra = std::array<uint8_t, 4>;

namespace {

constexpr platform::ui::WindowHandle kWindow = 7;
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kBlack{0, 0, 0, 255};

// Keeps the last presented frame; a window of 0 x 0 is gone.
class RecordingSink : public platform::ui::IPreviewSink {
public:
    void GetSize(int& width, int& height) const override {
        std::lock_guard<std::mutex> lock(lock_);
        width = width_;
        height = height_;
    }
    bool Present(const uint8_t* pixels, int width, int height, int stride) override {
        std::lock_guard<std::mutex> lock(lock_);
        frame_.clear();
        for (int y = 0; y < height; ++y) frame_.insert(frame_.end(), pixels + y * stride, pixels + y * stride + 4 * width);
        frameWidth_ = width;
        ++presents_;
        return true;
    }
    bool Showing() const override { return showing_; }
    void show(bool showing) { showing_ = showing; }
    void resize(int width, int height) {
        std::lock_guard<std::mutex> lock(lock_);
        width_ = width;
        height_ = height;
    }
    int presents() const {
        std::lock_guard<std::mutex> lock(lock_);
        return presents_;
    }
    Bgra at(int x, int y) const {
        std::lock_guard<std::mutex> lock(lock_);
        const uint8_t* p = frame_.data() + (size_t(y) * size_t(frameWidth_) + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    mutable std::mutex lock_;
    int width_ = 80;
    int height_ = 45;
    int frameWidth_ = 0;
    int presents_ = 0;
    std::atomic<bool> showing_{true};
    std::vector<uint8_t> frame_;
};

std::shared_ptr<RecordingSink>& Sink() {
    static std::shared_ptr<RecordingSink> sink;
    return sink;
}

std::shared_ptr<platform::ui::IPreviewSink> Provide(platform::ui::WindowHandle window) {
    return window == kWindow ? Sink() : nullptr;
}

// A scene whose window renderer is bound to the recording sink's window.
struct WindowFixture : ::testing::Test {
    vcapture::CVideoContext* context = nullptr;
    CMMFWindowRenderer* renderer = nullptr;
    // A 128 x 72 picture: red left half, blue right half.
    platform::gfx::Surface picture{128, 72};

    void SetUp() override {
        Sink() = std::make_shared<RecordingSink>();
        platform::ui::SetPreviewSinkProvider(&Provide);
        context = new vcapture::CVideoContext();
        context->setActive(false, false);  // the canvas thread leaves it alone
        context->getCanvas()->setSize({128, 72});
        renderer = static_cast<CMMFWindowRenderer*>(context->createRenderer(1));
        platform::gfx::Clear(picture.View(), 0xFFFF0000);
        platform::gfx::Clear(picture.View().Sub({64, 0, 64, 72}), 0xFF0000FF);
    }
    void TearDown() override {
        context->deleteContext();
        platform::ui::SetPreviewSinkProvider(nullptr);
        Sink().reset();
    }
};

TEST_F(WindowFixture, BindingMakesTheRendererPresentable) {
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getKind(), vcapture::kRendererNone);
    EXPECT_NE(renderer->present(picture.View()), 0);  // not bound

    renderer->bindWindow(kWindow);
    EXPECT_EQ(renderer->getKind(), vcapture::kRendererWindow);
    EXPECT_EQ(renderer->getWindow(), kWindow);
    EXPECT_NE(context->getCanvas()->deviceContext(), nullptr);  // the render device is set up
    renderer->bindWindow(kWindow + 1);  // bound once for good
    EXPECT_EQ(renderer->getWindow(), kWindow);

    // A window without a sink leaves its renderer unbound.
    auto* other = static_cast<CMMFWindowRenderer*>(context->createRenderer(1));
    other->bindWindow(99);
    EXPECT_EQ(other->getKind(), vcapture::kRendererNone);
    EXPECT_FALSE(renderer->isEqual(*other));
}

// Fit by height: scaled to the window's height and centred, black where the picture does not
// reach, the sides cut when the window is narrower.
TEST_F(WindowFixture, PresentFitsThePictureByHeight) {
    renderer->bindWindow(kWindow);
    const struct {
        int width, height;
        int x;
        Bgra expected;
    } cases[] = {
        {80, 45, 0, kRed},    {80, 45, 39, kRed},    {80, 45, 40, kBlue},  {80, 45, 79, kBlue},   // scale 0.625
        {80, 60, 0, kRed},    {80, 60, 39, kRed},    {80, 60, 40, kBlue},  {80, 60, 79, kBlue},   // sides cut
        {160, 45, 0, kBlack}, {160, 45, 39, kBlack}, {160, 45, 41, kRed},  {160, 45, 119, kBlue}, // bars
        {160, 45, 121, kBlack},
    };
    for (const auto& c : cases) {
        Sink()->resize(c.width, c.height);
        ASSERT_EQ(renderer->present(picture.View()), 0);
        EXPECT_EQ(Sink()->at(c.x, c.height / 2), c.expected) << c.width << "x" << c.height << " at " << c.x;
    }
    // A window that is gone is skipped.
    const int presents = Sink()->presents();
    Sink()->resize(0, 0);
    EXPECT_NE(renderer->present(picture.View()), 0);
    EXPECT_EQ(Sink()->presents(), presents);
}

TEST_F(WindowFixture, AHiddenWindowIsLeftOutUntilShownAgain) {
    renderer->bindWindow(kWindow);
    ASSERT_EQ(renderer->present(picture.View()), 0);
    Sink()->show(false);
    const uint8_t pixels[] = {255, 0, 0, 255};
    EXPECT_EQ(renderer->present(picture.View()), 0);  // nothing went wrong: nobody looks
    EXPECT_TRUE(renderer->showPicture(1, 1, pixels));
    EXPECT_EQ(Sink()->presents(), 1);
    EXPECT_EQ(Sink()->at(0, 22), kRed);  // the last frame shown stays
    Sink()->show(true);
    ASSERT_EQ(renderer->present(picture.View()), 0);
    EXPECT_EQ(Sink()->presents(), 2);
}

TEST_F(WindowFixture, ShowPictureStretchesOverTheWholeWindow) {
    renderer->bindWindow(kWindow);
    Sink()->resize(80, 60);
    const uint8_t pixels[] = {0, 0, 255, 255, 255, 0, 0, 255};  // red, blue
    ASSERT_TRUE(renderer->showPicture(2, 1, pixels));
    EXPECT_EQ(Sink()->at(0, 0), kRed);
    EXPECT_EQ(Sink()->at(5, 59), kRed);
    EXPECT_EQ(Sink()->at(75, 0), kBlue);
    EXPECT_EQ(Sink()->at(79, 59), kBlue);
    EXPECT_FALSE(renderer->showPicture(0, 1, pixels));
}

// The canvas thread tells the renderer when its picture is the one it presented last: the
// window then keeps that frame, unless it changed size or showed a still picture meanwhile.
TEST_F(WindowFixture, AnUnchangedPictureIsPresentedAgainOnlyWhenTheWindowNeedsIt) {
    renderer->bindWindow(kWindow);
    const uint8_t still[] = {255, 0, 0, 255};
    const struct {
        const char* step;
        std::function<int32_t()> run;
        int presents;
    } steps[] = {
        {"first picture", [&] { return renderer->present(picture.View(), true); }, 1},
        {"unchanged", [&] { return renderer->present(picture.View(), true); }, 1},
        {"changed", [&] { return renderer->present(picture.View(), false); }, 2},
        {"resized", [&] { return Sink()->resize(160, 45), renderer->present(picture.View(), true); }, 3},
        {"a still picture", [&] { return renderer->showPicture(1, 1, still) ? 0 : -1; }, 4},
        {"unchanged after the still", [&] { return renderer->present(picture.View(), true); }, 5},
        {"hidden", [&] { return Sink()->show(false), renderer->present(picture.View(), true); }, 5},
        {"shown again", [&] { return Sink()->show(true), renderer->present(picture.View(), true); }, 6},
        {"unchanged once more", [&] { return renderer->present(picture.View(), true); }, 6},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.run(), 0) << step.step;
        EXPECT_EQ(Sink()->presents(), step.presents) << step.step;
    }
    EXPECT_EQ(Sink()->at(41, 22), kRed);
}

TEST_F(WindowFixture, TheCanvasThreadPresentsActiveScenesOnceWhileTheyStayTheSame) {
    renderer->bindWindow(kWindow);
    context->setActive(true, false);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Sink()->presents() >= 1; }));
    EXPECT_EQ(Sink()->at(40, 20), kBlack);  // an empty scene is black
    // Several frame intervals of the same empty scene.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Sink()->presents(), 1);
    Sink()->resize(96, 54);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Sink()->presents() == 2; }));
}

}  // namespace
