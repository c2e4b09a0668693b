// Buttons: clicks inside and outside, the disabled click, icons and frames, hover, the
// transparent mode and the drop-down menu's place.
#include <gtest/gtest.h>

#include "platform/ui/window.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/button.h"
#include "view/round_button.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

constexpr int kId = 36900;

// The tests run on their own thread and pass window work to OnGui, which hands the result back
// before the checks that follow. Make builds the button, the kvtest mouse calls drive it, and
// rig_.Commands() holds what its parent received. The rig is a fixture member, so it outlives
// buttons that are locals of a test body.
class ButtonTest : public ::testing::Test {
protected:
    // A 48 x 32 button at (20, 10) in the rig's parent.
    std::unique_ptr<ui::CButton> Make(const std::function<void(ui::CButton&)>& setUp = {}) {
        auto button = std::make_unique<ui::CButton>(kId);
        button->SetNotifyValue(7);
        // The set-up runs before Create, so icons, colours and the enabled flag are in place when
        // the window is made. Changes to a live window are made by the tests themselves
        // afterwards.
        if (setUp) setUp(*button);
        OnGui([&] { EXPECT_TRUE(button->Create(rig_.Parent(), ui::Bounds{20, 10, 48, 32})); });
        return button;
    }
    QImage Grab(const ui::CButton& button) { return kvtest::GrabWindow(button.Handle()); }

    kvtest::UiRig rig_;
};

TEST_F(ButtonTest, OnlyAReleaseInsideSendsTheCommandOnce) {
    auto button = Make();
    OnGui([&] {
        kvtest::MousePress(button->Handle(), {5, 5});
        // The point (200, 100) lies far outside the 48 x 32 button, so the release below must drop
        // the click and give up the mouse capture without a command.
        kvtest::MouseMove(button->Handle(), {200, 100});
        kvtest::MouseRelease(button->Handle(), {200, 100});
        EXPECT_EQ(pui::GetCapture(), pui::kNoWindow);
        EXPECT_TRUE(rig_.Commands().empty());  // sent at once: nothing can be pending
        kvtest::MousePress(button->Handle(), {5, 5});
        kvtest::MouseMove(button->Handle(), {200, 100});
        // Leaving and coming back before the release still counts as a click. Two presses have
        // happened by then, yet the list must hold one command.
        kvtest::MouseMove(button->Handle(), {10, 10});
        kvtest::MouseRelease(button->Handle(), {10, 10});
    });
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, kId);
    // 7 is the notify value that Make gives the button, so it must travel with the command
    // unchanged.
    EXPECT_EQ(rig_.Commands()[0].notifyCode, 7);
    EXPECT_EQ(rig_.Commands()[0].control, button->Handle());
}

TEST_F(ButtonTest, ADisabledButtonReportsCommandZero) {
    auto button = Make([](ui::CButton& b) { b.SetEnabled(false); });
    OnGui([&] { kvtest::MouseClick(button->Handle(), {5, 5}); });
    // A disabled button is not silent: the parent still gets one command, with id 0 in place of
    // kId. The control handle is then what tells which button was clicked.
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, 0);
    EXPECT_EQ(rig_.Commands()[0].control, button->Handle());
}

TEST_F(ButtonTest, AReleaseAfterTheButtonIsGoneDoesNothing) {
    auto button = Make();
    // The handle is copied because the button object is gone by the time it is checked.
    const pui::WindowHandle handle = button->Handle();
    OnGui([&] {
        kvtest::MousePress(handle, {5, 5});
        button.reset();
        // The release goes to the parent, since the button no longer exists. (25, 15) there is the
        // spot that was (5, 5) in the button: 20 + 5 and 10 + 5.
        kvtest::MouseRelease(rig_.Parent(), {25, 15});
        EXPECT_FALSE(pui::IsWindow(handle));
    });
    // Lets anything still queued on the GUI thread arrive first, so that an empty list really
    // means no command was sent.
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(rig_.Commands().empty());
}

TEST_F(ButtonTest, DisabledLookIsAWhiteSilhouetteUnlessThereIsADisabledIcon) {
    auto enabledOff = Make([](ui::CButton& b) { b.SetIconName("IDI_CHECKOFF"); });
    auto enabledOn = Make([](ui::CButton& b) { b.SetIconName("IDI_CHECKON"); });
    auto silhouette = Make([](ui::CButton& b) {
        b.SetIconName("IDI_CHECKON");
        b.SetEnabled(false);
    });
    auto disabledIcon = Make([](ui::CButton& b) {
        b.SetIconName("IDI_CHECKON");
        b.SetDisabledIconName("IDI_CHECKOFF");
        b.SetEnabled(false);
    });
    kvtest::KeepPng(Grab(*silhouette), "button_disabled_silhouette");
    // Whole pictures are compared: a button with a disabled icon draws it exactly as an enabled
    // button would, with no whitening on top.
    EXPECT_EQ(Grab(*disabledIcon), Grab(*enabledOff));
    // The icon's blue box (16 x 16, centred at 16, 8): white at half opacity over colour 12.
    const uint32_t blue = kvtest::PixelRgb(Grab(*enabledOn), 16 + 4, 8 + 12);
    // The sample is pixel (20, 20). The icon starts at (48 - 16) / 2 = 16 across and (32 - 16) / 2
    // = 8 down, so this is 4 and 12 pixels into it.
    const uint32_t white = kvtest::PixelRgb(Grab(*silhouette), 16 + 4, 8 + 12);
    // Compares the lowest byte, blue, with the highest, red. It shows that the sampled pixel is
    // part of the blue box, without which the silhouette check below would prove little.
    EXPECT_GT(blue & 0xFF, blue >> 16) << std::hex << blue;
    EXPECT_EQ(white, 0x8C8C8Cu) << std::hex << white;  // (255 + 25) / 2
}

TEST_F(ButtonTest, CheckedLookIsAnAccentFrameUnlessThereIsACheckedIcon) {
    auto framed = Make([](ui::CButton& b) { b.SetIconName("IDI_CHECKOFF"); });
    auto iconed = Make([](ui::CButton& b) {
        b.SetIconName("IDI_CHECKOFF");
        b.UseCheckOnIcon();
    });
    auto plainOn = Make([](ui::CButton& b) { b.SetIconName("IDI_CHECKON"); });
    OnGui([&] {
        // The flag is set on buttons that already have windows, so it happens on the GUI thread
        // and the later pictures must show the new state.
        framed->SetChecked(true);
        iconed->SetChecked(true);
    });
    const QImage frame = Grab(*framed);
    kvtest::KeepPng(frame, "button_checked_frame");
    // The four corners and two edge middles; 47 and 31 are the last column and row of a 48 x 32
    // button.
    for (const auto& [x, y] : {std::pair{0, 0}, {47, 0}, {0, 31}, {47, 31}, {24, 0}, {0, 16}})
        EXPECT_EQ(kvtest::PixelRgb(frame, x, y), 0x057AFBu) << x << "," << y;  // colour 43
    // One pixel further in is plain background again, so the frame is one pixel thick.
    EXPECT_EQ(kvtest::PixelRgb(frame, 1, 1), 0x191919u);
    // With a checked icon the picture equals that of an unchecked button with the same icon, which
    // rules out a frame around it.
    EXPECT_EQ(Grab(*iconed), Grab(*plainOn));
}

TEST_F(ButtonTest, HoverLookFollowsThePointerWithARepaint) {
    auto button = Make([](ui::CButton& b) {
        b.SetHoverTracking(true);
        // The bar colour has red in its lowest byte, so 0x0000FF is red and reads back below as
        // 0xFF0000 from PixelRgb, which puts red highest.
        b.SetBar(4, 0x0000FF);
    });
    const QImage before = Grab(*button);
    OnGui([&] {
        kvtest::MouseMove(button->Handle(), {10, 10});
        EXPECT_TRUE(button->IsHovered());
        EXPECT_EQ(pui::GetCapture(), button->Handle());
    });
    const QImage hovered = Grab(*button);
    EXPECT_EQ(kvtest::PixelRgb(hovered, 24, 16), 0x505050u);  // colour 28
    EXPECT_EQ(kvtest::PixelRgb(hovered, 1, 16), 0xFF0000u);   // the bar
    EXPECT_EQ(kvtest::PixelRgb(before, 24, 16), 0x191919u);
    OnGui([&] {
        // x = 60 is past the 48 pixel width. The button holds the capture while hovered, which is
        // how it can learn of moves outside itself and end the hover.
        kvtest::MouseMove(button->Handle(), {60, 10});
        EXPECT_FALSE(button->IsHovered());
        EXPECT_EQ(pui::GetCapture(), pui::kNoWindow);
    });
    EXPECT_EQ(Grab(*button), before);
}

TEST_F(ButtonTest, TransparentButtonShowsWhatLiesBelowAndItsHelperTakesTheClicks) {
    auto button = Make([](ui::CButton& b) { b.SetBackgroundColor(ui::kTransparentColorId); });
    // The transparent button comes with a second window over the same area, and that one receives
    // the mouse.
    const pui::WindowHandle helper = button->MouseHelperHandle();
    ASSERT_NE(helper, pui::kNoWindow);
    OnGui([&] {
        EXPECT_EQ(pui::GetWindowText(helper), "TransButtonHelper");
        EXPECT_EQ(pui::GetParent(helper), rig_.Parent());
        EXPECT_EQ(pui::GetWindowBounds(helper), (pui::Rect{20, 10, 48, 32}));
        EXPECT_TRUE(pui::IsWindowVisible(helper));
    });
    const QImage parent = kvtest::GrabWindow(rig_.Parent());
    // (22, 12) in the parent is (2, 2) inside the button.
    EXPECT_EQ(kvtest::PixelRgb(parent, 22, 12), 0x1E1E1Eu);  // the parent's colour 11, not #020202
    OnGui([&] { kvtest::MouseClick(helper, {3, 3}); });
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, kId);
    // The click went to the helper, yet the command names the button, so a parent need not know of
    // the helper.
    EXPECT_EQ(rig_.Commands()[0].control, button->Handle());
    OnGui([&] {
        // SetWindowRect takes left, top, right and bottom: 98 - 50 = 48 and 92 - 60 = 32, so the
        // size stays and the helper has to follow the move. Hiding the button must hide the helper
        // too.
        button->SetWindowRect({50, 60, 98, 92});
        EXPECT_EQ(pui::GetWindowBounds(helper), (pui::Rect{50, 60, 48, 32}));
        button->Show(false);
        EXPECT_FALSE(pui::IsWindowVisible(helper));
    });
}

TEST_F(ButtonTest, SizesAndMenuCornersFollowTheScale) {
    for (const int dpi : kvtest::kTestedDpiScales) {
        kvtest::DpiOverride scale(dpi);
        // Whole-number division drops fractions. At 150, for example, the gap is 15, the menu
        // width 300 and a row 48.
        const int s10 = 10 * dpi / 100;
        const int width = 200 * dpi / 100;
        const int row = 32 * dpi / 100;
        ui::CButton button(kId);
        // Declared after the button, so it is destroyed first, while the button still exists.
        kvtest::CloseOnGui buttonCloser(button);
        EXPECT_EQ(button.GetPreferredSize(), (ui::ThemeSize{24 * dpi / 100, 24 * dpi / 100}));
        EXPECT_FALSE(button.HasMenu());
        button.Menu().AddItem("One", "", 40001, rig_.Parent());
        button.Menu().AddItem("Two", "", 40002, rig_.Parent());
        EXPECT_TRUE(button.HasMenu());
        OnGui([&] {
            ASSERT_TRUE(button.Create(rig_.Parent(), ui::Bounds{300, 200, 60, 30}));
            // The button covers x 300 to 360 and y 200 to 230 at each scale. Corners 0 and 1 open
            // below it, 2 and 3 above; even ones line up with its left edge, odd ones with its
            // right. At 100, corner 3 gives x = 360 - 200 = 160 and y = 200 - 10 - 64 = 126.
            const struct {
                int corner, x, y;
            } corners[] = {{0, 300, 230 + s10},
                           {1, 360 - width, 230 + s10},
                           {2, 300, 200 - s10 - 2 * row},
                           {3, 360 - width, 200 - s10 - 2 * row}};
            for (const auto& c : corners) {
                button.ShowMenu(c.corner);
                EXPECT_EQ(pui::GetWindowBounds(button.Menu().Handle()), (pui::Rect{c.x, c.y, width, 2 * row}))
                    << dpi << " corner " << c.corner;
            }
            // Drops any capture left from showing the menus, so the next scale starts without it.
            pui::ReleaseCapture();
        });
    }
}

TEST_F(ButtonTest, RoundButtonIsOnlyItsEllipse) {
    ui::CRoundButton button(kId);
    kvtest::CloseOnGui buttonCloser(button);
    button.SetBackgroundColor(29);
    OnGui([&] { ASSERT_TRUE(button.CreateButton(rig_.Parent(), {20, 10, 60, 50})); });
    const QImage parent = kvtest::GrabWindow(rig_.Parent());
    const uint32_t parentColor = kvtest::PixelRgb(parent, 5, 5);
    EXPECT_EQ(kvtest::PixelRgb(parent, 21, 11), parentColor) << "a corner shows the parent";
    EXPECT_NE(kvtest::PixelRgb(parent, 40, 30), parentColor) << "the middle is the button";
    // (20, 20) in the button is (40, 30) in the parent, the same spot whose colour was just
    // checked, so the click falls inside the ellipse.
    OnGui([&] { kvtest::MouseClick(button.Handle(), {20, 20}); });
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, kId);
}

}  // namespace
