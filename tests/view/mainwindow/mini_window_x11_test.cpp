// The mini window on an X server of its own (its topmost window would cover other tests' windows
// on the shared one) at 100 % and 150 %, with a channel's name and state in its strip: it stays
// on the work area and its strip and text grow with the scale. The pictures are kept with the
// test output.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/protocol/codes.h"
#include "broadcast/stream_channel.h"
#include "platform/ui/gui_thread.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/mainwindow/mini_window.h"
// Last: Xlib's macros (None, Bool) would break the headers above.
#include "tests/tools/private_x_server.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
using namespace kestrava;

constexpr uint32_t kStripColour = 0x191919;

class MiniWindowOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Ok());
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void TearDown() override {
        ui::CMiniWindow::ForgetSavedGeometry();
        EXPECT_TRUE(pui::StopGuiThread(5000));
    }
    kvtest::PrivateXServer server_{1920, 1080};
};

struct Shown {
    pui::Rect area;
    int stripHeight = 0;
    kvtest::InkSpan textRows;
    int textWidth = 0;
};

// A mini window with one streaming channel, its strip showing that channel, as the screen shows it.
Shown ShowAt(int scale) {
    ui::CMiniWindow::ForgetSavedGeometry();
    kvtest::UiRig rig(scale);
    rig.Core().OnCommand<int32_t>(CMD_GET_CHANNEL_COUNT, [](int32_t& n) {
        n = 1;
        return 1;
    });
    rig.Core().OnCommand<ChannelQuery>(CMD_GET_CHANNEL, [](ChannelQuery& q) {
        q.channel.displayName = "Main channel";
        q.channel.serviceIndex = 6;
        return 1;
    });
    rig.Core().OnCommand<ChannelState>(CMD_GET_CHANNEL_STATE, [](ChannelState& s) {
        s.state = ChannelState::kStreaming;
        return 1;
    });
    std::unique_ptr<ui::CMiniWindow> mini;
    Shown shown;
    OnGui([&] {
        mini = std::make_unique<ui::CMiniWindow>([] { return std::string("scene"); });
        ASSERT_TRUE(mini->Create(16.0 / 9.0));
        shown.area = pui::GetWindowBounds(mini->Handle()).value_or(pui::Rect{});
    });
    OnGui([&] { kvtest::MouseMove(mini->Handle(), {100, 100}); });
    OnGui([&] { kvtest::MouseClick(mini->Controls().Indicators().at(0)->Handle(), {2, 2}); });
    OnGui([&] {
        EXPECT_EQ(mini->TitleStrip().Text(), "Main channel: streaming");
        shown.stripHeight = pui::GetWindowBounds(mini->TitleStrip().Handle()).value_or(pui::Rect{}).height;
    });
    const pui::Rect strip{0, 0, shown.area.width, shown.stripHeight};
    const auto drawn = [&](const QImage& p) { return kvtest::InkRows(p, strip, kStripColour).Length() > 0; };
    const QImage picture = kvtest::GrabScreenWhen(shown.area, drawn);
    kvtest::KeepPng(picture, "mini_window_" + std::to_string(scale));
    // Without a scene's picture the body shows the window's background through the controls area.
    EXPECT_EQ(kvtest::PixelRgb(picture, shown.area.width / 2, shown.area.height / 2), kStripColour) << scale;
    // The text band starts right of the service icon.
    const pui::Rect text{shown.stripHeight + 8 * scale / 100, 0, shown.area.width / 2, shown.stripHeight};
    shown.textRows = kvtest::InkRows(picture, text, kStripColour);
    const auto runs = kvtest::InkColumnRuns(picture, text, kStripColour, 10 * scale / 100);
    if (!runs.empty()) shown.textWidth = runs.back().last - runs.front().first + 1;
    OnGui([&] { mini.reset(); });
    return shown;
}

TEST_F(MiniWindowOnScreen, StaysOnTheWorkAreaAndItsStripScalesAt100And150Percent) {
    std::map<int, Shown> shown;
    for (const int scale : {100, 150}) {
        shown[scale] = ShowAt(scale);
        const pui::Rect& a = shown[scale].area;
        EXPECT_GE(a.x, 0) << scale;
        EXPECT_GE(a.y, 0) << scale;
        EXPECT_LE(a.x + a.width, 1920) << scale;
        EXPECT_LE(a.y + a.height, 1080) << scale;
        EXPECT_GT(shown[scale].textRows.Length(), 0) << scale << ": no text in the strip";
    }
    EXPECT_EQ(shown[100].stripHeight, 26);
    EXPECT_EQ(shown[150].stripHeight, 39);
    EXPECT_GT(shown[150].textRows.Length(), shown[100].textRows.Length());
    EXPECT_GT(shown[150].textWidth, shown[100].textWidth * 13 / 10);
}

}  // namespace
