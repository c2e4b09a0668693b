// Controls on the X server of the test run, clicked with the X server's own pointer
// (xdotool) and read back from the screen.
#include <gtest/gtest.h>

#include "platform/sys/run_program.h"
#include "platform/ui/gui_thread.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_rig.h"
#include "tests/tools/wait_for.h"
#include "view/button.h"
#include "view/draw.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

// Away from the corner where other programs' test windows appear.
constexpr int kRigX = 1100;
constexpr int kRigY = 500;
constexpr uint32_t kVideoColor = 0xFC1E4D;  // theme colour 4

class GuiThreadEnvironment : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_TRUE(pui::StopGuiThread(5000)); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiThreadEnvironment);

// A stand-in for a video picture: filled with one colour; records its clicks.
class VideoPane : public ui::CWindow {
public:
    void OnPaint(ui::WindowHandle) override {
        ui::CPaintScope paint(*this);
        if (paint.IsValid()) paint.Painter().fillRect(0, 0, paint.Width(), paint.Height(), ui::ToQColor(0x4D1EFC));
    }
    bool OnLButtonDown(ui::WindowHandle, bool, int, int, uint32_t) override {
        ++presses;
        return true;
    }
    bool OnLButtonUp(ui::WindowHandle, int, int, uint32_t) override {
        ++releases;
        return true;
    }
    std::atomic<int> presses{0};
    std::atomic<int> releases{0};
};

// The X server handles the move before the click. No "--sync": it waits seconds for a pointer
// that is already where it is sent.
void ClickAt(int x, int y) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    int status = -1;
    ASSERT_TRUE(platform::sys::RunProgramAndWait(
        "/usr/bin/xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}, &status));
    EXPECT_EQ(status, 0);
}

TEST(ControlsOnScreen, TransparentButtonShowsTheVideoThroughItsKeyPixelsAndTakesClicksThere) {
    kvtest::UiRig rig(100, kRigX, kRigY);
    VideoPane video;
    ui::CButton button(36950);
    kvtest::CloseOnGui buttonCloser(button);
    button.SetBackgroundColor(ui::kTransparentColorId);
    button.SetIconName("IDI_CHECKON");
    OnGui([&] {
        const ui::Bounds pane{20, 20, 200, 120};
        ASSERT_TRUE(video.Create(rig.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &pane, "", 0));
        ASSERT_TRUE(button.Create(rig.Parent(), ui::Bounds{60, 40, 48, 48}));
    });
    const pui::Rect area{kRigX + 60, kRigY + 40, 48, 48};
    const QImage shot = kvtest::GrabScreenWhen(area, [](const QImage& image) {
        return kvtest::PixelRgb(image, 2, 2) == kVideoColor && kvtest::PixelRgb(image, 24, 24) != kVideoColor;
    });
    kvtest::KeepPng(shot, "transparent_button_over_video");
    EXPECT_EQ(kvtest::PixelRgb(shot, 2, 2), kVideoColor);    // a key pixel: the video shows
    EXPECT_EQ(kvtest::PixelRgb(shot, 45, 45), kVideoColor);
    EXPECT_NE(kvtest::PixelRgb(shot, 24, 24), kVideoColor);  // the icon itself

    ClickAt(area.x + 3, area.y + 3);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return rig.Commands().size() == 1; }));
    ASSERT_EQ(rig.Commands().size(), 1u);
    EXPECT_EQ(rig.Commands()[0].id, 36950);
    EXPECT_EQ(video.presses, 0);
}

TEST(ControlsOnScreen, TheClickThatClosesAMenuLandsOnTheWindowUnderIt) {
    kvtest::UiRig rig(100, kRigX, kRigY);
    VideoPane video;
    ui::CContextMenu menu;
    kvtest::CloseOnGui menuCloser(menu);
    menu.AddHeader("Add");
    menu.AddItem("First", "IDI_CHECKON", 40001, rig.Parent());
    menu.AddSeparator();
    menu.AddItem("Second", "", 40002, rig.Parent());
    OnGui([&] {
        const ui::Bounds pane{250, 150, 120, 120};
        ASSERT_TRUE(video.Create(rig.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &pane, "", 0));
        menu.Popup(kRigX + 20, kRigY + 20);
        menu.Row(1).SetSelected(true);  // as if the pointer were over it, for the picture
    });
    const pui::Rect area{kRigX, kRigY, 400, 300};
    const QImage shot = kvtest::GrabScreenWhen(area, [](const QImage& image) {
        return kvtest::PixelRgb(image, 25, 25) == 0xFFFFFFu && kvtest::PixelRgb(image, 300, 200) == kVideoColor;
    });
    kvtest::KeepPng(shot, "menu_over_window");
    ASSERT_EQ(kvtest::PixelRgb(shot, 25, 25), 0xFFFFFFu);  // the menu's header row
    OnGui([&] { menu.Row(1).SetSelected(false); });

    ClickAt(kRigX + 300, kRigY + 200);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return video.releases == 1; }));
    EXPECT_EQ(video.presses, 1);
    EXPECT_EQ(video.releases, 1);
    OnGui([&] { EXPECT_FALSE(pui::IsWindowVisible(menu.Handle())); });
    EXPECT_TRUE(rig.Commands().empty());
}

}  // namespace
