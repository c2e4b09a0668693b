// The grip separator between two stacked windows, the start-up picture's choice, and where a
// window object ends, offscreen.
#include <gtest/gtest.h>

#include <memory>

#include "platform/sys/resources.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/splash_screen.h"
#include "view/windows_separator.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

class SeparatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        OnGui([&] {
            const ui::Bounds up{0, 0, 400, 100}, down{0, 110, 400, 190};
            ASSERT_TRUE(upper_.Create(rig_.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &up, "", 0));
            ASSERT_TRUE(lower_.Create(rig_.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &down, "", 0));
            ASSERT_TRUE(separator_.CreateButton(rig_.Parent(), {0, 100, 400, 110}));
            separator_.SetWindows(upper_.Handle(), lower_.Handle());
        });
    }
    // Presses at the separator's middle, moves by dy and releases there.
    void Drag(int dy) {
        OnGui([&] {
            kvtest::MousePress(separator_.Handle(), {200, 5});
            kvtest::MouseMove(separator_.Handle(), {200, 5 + dy});
        });
        OnGui([&] {
            // The separator may have moved under the pointer: release where the pointer is.
            const auto at = pui::ScreenToClient(separator_.Handle(), ui::ClientPointToScreen(rig_.Parent(), 200, 105 + dy));
            kvtest::MouseRelease(separator_.Handle(), at.value_or(pui::Point{}));
        });
    }
    pui::Rect Bounds(const ui::CWindow& window) {
        pui::Rect bounds;
        OnGui([&] { bounds = pui::GetWindowBounds(window.Handle()).value_or(pui::Rect{}); });
        return bounds;
    }

    kvtest::UiRig rig_;
    ui::CWindow upper_, lower_;
    ui::CWindowsSepearator separator_{0};
    kvtest::CloseOnGui separatorCloser_{separator_};
};

TEST_F(SeparatorTest, DraggingUpMovesTheBorderBetweenTheWindows) {
    Drag(-10);
    EXPECT_EQ(Bounds(separator_), (pui::Rect{0, 90, 400, 10}));
    EXPECT_EQ(Bounds(upper_), (pui::Rect{0, 0, 400, 90}));    // 10 pixels shorter
    EXPECT_EQ(Bounds(lower_), (pui::Rect{0, 100, 400, 200}));  // 10 taller, its top 10 higher
    EXPECT_FALSE(separator_.IsDragging());
    Drag(25);
    EXPECT_EQ(Bounds(separator_), (pui::Rect{0, 115, 400, 10}));
    EXPECT_EQ(Bounds(upper_), (pui::Rect{0, 0, 400, 115}));
    EXPECT_EQ(Bounds(lower_), (pui::Rect{0, 125, 400, 175}));
}

TEST_F(SeparatorTest, DragLeavingTheParentMovesNothing) {
    for (const int dy : {-100, -150, 190, 250}) {  // top at 0 or above, bottom at 300 or below
        Drag(dy);
        EXPECT_EQ(Bounds(separator_), (pui::Rect{0, 100, 400, 10})) << dy;
        EXPECT_EQ(Bounds(upper_), (pui::Rect{0, 0, 400, 100})) << dy;
        EXPECT_EQ(Bounds(lower_), (pui::Rect{0, 110, 400, 190})) << dy;
    }
    Drag(-99);  // top 1: still inside
    EXPECT_EQ(Bounds(separator_), (pui::Rect{0, 1, 400, 10}));
}

TEST_F(SeparatorTest, MovesWithoutAPressDoNothing) {
    OnGui([&] { kvtest::MouseMove(separator_.Handle(), {200, 8}); });
    OnGui([&] { kvtest::MouseMove(separator_.Handle(), {200, 2}); });
    EXPECT_EQ(Bounds(separator_), (pui::Rect{0, 100, 400, 10}));
}

TEST_F(SeparatorTest, PaintsTheGripLines) {
    const QImage picture = kvtest::GrabWindow(separator_.Handle());
    kvtest::KeepPng(picture, "separator_100");
    EXPECT_EQ(kvtest::PixelRgb(picture, 100, 5), 0x3C3C3Cu);  // the long line at the middle
    EXPECT_EQ(kvtest::PixelRgb(picture, 200, 3), 0x3C3C3Cu);  // the short pair, 2 above and below
    EXPECT_EQ(kvtest::PixelRgb(picture, 200, 7), 0x3C3C3Cu);
    EXPECT_NE(kvtest::PixelRgb(picture, 8, 5), 0x3C3C3Cu);    // 16 pixels kept free at the ends
    EXPECT_NE(kvtest::PixelRgb(picture, 100, 3), 0x3C3C3Cu);
}

TEST(SplashPicture, IsThePictureOfTheScaleStep) {
    for (const auto& [scale, name] : {std::pair{100, "IDI_SPLASH_100"}, {149, "IDI_SPLASH_100"},
                                      {150, "IDI_SPLASH_150"}, {175, "IDI_SPLASH_150"}, {200, "IDI_SPLASH_200"},
                                      {300, "IDI_SPLASH_300"}, {500, "IDI_SPLASH_400"}}) {
        kvtest::DpiOverride dpi(scale);
        const auto picture = ui::SplashPicture();
        ASSERT_FALSE(picture.empty()) << scale;
        EXPECT_EQ(picture.data(), platform::sys::FindResource(name, "PNG").data()) << scale;
    }
}

// The GUI thread may be painting a window or handing it input while another thread lets go of
// its object: deleted there, the object ends on the GUI thread, so none of its handlers runs on a
// half-destroyed object.
TEST(WindowObject, DeletedOnAnotherThreadItEndsOnTheGuiThread) {
    kvtest::UiRig rig;
    struct Probe : ui::CWindow {
        explicit Probe(int& endedOnGui) : endedOnGui_(endedOnGui) {}
        ~Probe() override { endedOnGui_ = pui::IsGuiThread() ? 1 : 0; }
        int& endedOnGui_;
    };
    int endedOnGui = -1;
    auto probe = std::make_unique<Probe>(endedOnGui);
    const ui::Bounds bounds{10, 10, 50, 50};
    OnGui([&] { ASSERT_TRUE(probe->Create(rig.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &bounds, "", 0)); });
    const pui::WindowHandle window = probe->Handle();
    probe.reset();
    EXPECT_EQ(endedOnGui, 1);
    EXPECT_FALSE(pui::IsWindow(window));
}

}  // namespace
