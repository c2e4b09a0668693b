// The mini window offscreen with FakeCore as the core: where it opens, its indicators and strip,
// drags, the desktop size, the preview's attach matched by a detach on every way it ends, and the
// main window's minimise and restore around it.
#include "view/mainwindow/mini_window.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "broadcast/stream_channel.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "tests/tools/wait_for.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/mainwindow/mini_window_layout.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using namespace std::chrono_literals;
using kvtest::OnGui;
using ui::Bounds;

struct Channel {
    std::string name;
    int service;
    int state;
    std::string message;
};

// The core's channels: index -> channel; a missing index is one CMD_GET_CHANNEL does not return.
void ScriptChannels(kvtest::FakeCore& core, const std::map<int, Channel>* channels, int count) {
    core.OnCommand<int32_t>(CMD_GET_CHANNEL_COUNT, [count](int32_t& n) {
        n = count;
        return 1;
    });
    core.OnCommand<ChannelQuery>(CMD_GET_CHANNEL, [channels](ChannelQuery& q) -> int64_t {
        const auto it = channels->find(q.index);
        if (it == channels->end()) return 0;
        q.channel.displayName = it->second.name;
        q.channel.serviceIndex = it->second.service;
        return 1;
    });
    core.OnCommand<ChannelState>(CMD_GET_CHANNEL_STATE, [channels](ChannelState& s) {
        const auto it = channels->find(s.index);
        if (it != channels->end()) {
            s.state = it->second.state;
            s.message = it->second.message;
        }
        return 1;
    });
    core.OnAction<PreviewWindowRef>(ACTION_ATTACH_PREVIEW_WINDOW);
    core.OnAction<PreviewWindowRef>(ACTION_DETACH_PREVIEW_WINDOW);
}

// The preview actions the core saw, in order: +1 attach, -1 detach, each with its record.
struct Binding {
    int change;
    std::string scene;
    uint64_t window;
    bool operator==(const Binding&) const = default;
};
std::vector<Binding> Bindings(const kvtest::FakeCore& core) {
    std::vector<Binding> seen;
    for (const auto& call : core.Calls()) {
        if (call.kind != kvtest::FakeCore::Kind::kAction) continue;
        if (call.code != ACTION_ATTACH_PREVIEW_WINDOW && call.code != ACTION_DETACH_PREVIEW_WINDOW) continue;
        const auto& ref = std::any_cast<const PreviewWindowRef&>(call.record);
        seen.push_back({call.code == ACTION_ATTACH_PREVIEW_WINDOW ? 1 : -1, ref.sceneId, ref.window});
    }
    return seen;
}
int Balance(const std::vector<Binding>& bindings) {
    int balance = 0;
    for (const Binding& b : bindings) balance += b.change;
    return balance;
}

bool Visible(const ui::CWindow& window) {
    bool visible = false;
    OnGui([&] { visible = pui::IsWindowVisible(window.Handle()); });
    return visible;
}

class MiniWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::CMiniWindow::ForgetSavedGeometry();
        ScriptChannels(rig_.Core(), &channels_, 3);
    }
    void TearDown() override {
        OnGui([&] { mini_.reset(); });
        ui::CMiniWindow::ForgetSavedGeometry();
    }
    // A mini window for scene "scene-A" at the aspect 16/9, attached as the main window does it.
    void Open() {
        OnGui([&] {
            mini_ = std::make_unique<ui::CMiniWindow>([] { return std::string("scene-A"); });
            ASSERT_TRUE(mini_->Create(16.0 / 9.0));
            mini_->AttachPreview();
        });
    }
    pui::Rect Area() {
        pui::Rect area;
        OnGui([&] { area = pui::GetWindowBounds(mini_->Handle()).value_or(pui::Rect{}); });
        return area;
    }
    std::vector<int> Kinds() {
        std::vector<int> kinds;
        OnGui([&] {
            for (const auto& indicator : mini_->Controls().Indicators()) kinds.push_back(indicator->Kind());
        });
        return kinds;
    }
    std::map<int, Channel> channels_{{0, {"Main", 6, ChannelState::kStreaming, ""}},
                                     {2, {"Backup", 8, ChannelState::kError, "rtmp://127.0.0.1/app/****: refused"}}};
    kvtest::UiRig rig_{100};
    std::unique_ptr<ui::CMiniWindow> mini_;
};

TEST_F(MiniWindowTest, OpensOnTheWorkAreaOnTopWithALightPerChannelTheCoreReturns) {
    Open();
    // 1920 x 1080 screen: a quarter of the width, a tenth of the height from the top and the right.
    EXPECT_EQ(Area(), (pui::Rect{1332, 108, 480, 270}));
    EXPECT_EQ(ui::CMiniWindow::SavedGeometry(), (Bounds{1332, 108, 480, 270}));
    std::vector<int> channels;
    OnGui([&] {
        for (const auto& indicator : mini_->Controls().Indicators()) channels.push_back(indicator->ChannelIndex());
    });
    EXPECT_EQ(channels, (std::vector<int>{0, 2}));  // channel 1 is not returned: no light
    EXPECT_EQ(Kinds(), (std::vector<int>{ui::kMiniKindGreen, ui::kMiniKindRed}));
    EXPECT_TRUE(Visible(*mini_));
    EXPECT_TRUE(Visible(mini_->Controls()));
    EXPECT_FALSE(Visible(mini_->TitleStrip()));  // until the mouse comes
    OnGui([&] { EXPECT_EQ(mini_->TitleStrip().Alpha(), ui::kMiniStripAlpha); });
    const std::vector<Binding> bindings = Bindings(rig_.Core());
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0], (Binding{1, "scene-A", mini_->Handle()}));
}

TEST_F(MiniWindowTest, EveryWayTheWindowEndsDetachesWhatWasAttachedFirst) {
    enum class End { kCloseButton, kDelete, kWindowDestroyed, kReattachThenDelete };
    for (const End end : {End::kCloseButton, End::kDelete, End::kWindowDestroyed, End::kReattachThenDelete}) {
        rig_.Core().ClearCalls();
        Open();
        const uint64_t handle = mini_->Handle();
        OnGui([&] {
            switch (end) {
            case End::kCloseButton:
                kvtest::MouseClick(mini_->TitleStrip().CloseButton().Handle(), {3, 3});
                break;
            case End::kDelete:
                mini_.reset();
                break;
            case End::kWindowDestroyed:
                pui::DestroyWindow(mini_->Handle());
                break;
            case End::kReattachThenDelete:
                mini_->OnTimer(mini_->Handle(), 2);  // the re-attach a second after a release
                mini_.reset();
                break;
            }
        });
        const std::vector<Binding> bindings = Bindings(rig_.Core());
        ASSERT_GE(bindings.size(), 2u) << static_cast<int>(end);
        EXPECT_EQ(Balance(bindings), 0) << static_cast<int>(end);
        for (const Binding& b : bindings) {
            EXPECT_EQ(b.scene, "scene-A");
            EXPECT_EQ(b.window, handle);
        }
        EXPECT_EQ(bindings.back().change, -1);
        if (mini_) {
            OnGui([&] {
                EXPECT_FALSE(pui::IsWindow(handle));
                EXPECT_FALSE(mini_->IsPreviewAttached());
            });
            OnGui([&] { mini_.reset(); });  // the object after its window: no second detach
            EXPECT_EQ(Balance(Bindings(rig_.Core())), 0);
        }
    }
}

TEST_F(MiniWindowTest, AClosedMiniWindowComesBackWhereTheLastOneWas) {
    Open();
    OnGui([&] {
        kvtest::MousePress(mini_->Handle(), {200, 100});
        kvtest::MouseDrag(mini_->Handle(), {150, 60});
        kvtest::MouseRelease(mini_->Handle(), {150, 60});
    });
    const pui::Rect moved = Area();
    EXPECT_EQ(moved, (pui::Rect{1282, 68, 480, 270}));
    OnGui([&] { ui::SendCommand(mini_->Handle(), ui::kCmdMiniClose, 0, pui::kNoWindow); });
    OnGui([&] { mini_.reset(); });
    Open();
    EXPECT_EQ(Area(), moved);
}

TEST_F(MiniWindowTest, StateMessagesRecolourTheirChannelsLightAndPaintIt) {
    Open();
    const auto post = [&](int channel, int state) {
        OnGui([&] { pui::PostMessage(mini_->Handle(), ui::WM_STREAM_STATE, channel, state); });
        kvtest::FlushGuiQueue();
    };
    post(0, ChannelState::kConnecting);
    EXPECT_EQ(Kinds(), (std::vector<int>{ui::kMiniKindYellow, ui::kMiniKindRed}));
    post(0, ChannelState::kStreaming);
    EXPECT_EQ(Kinds(), (std::vector<int>{ui::kMiniKindGreen, ui::kMiniKindRed}));
    post(2, ChannelState::kPaused);
    post(1, ChannelState::kError);  // no light for channel 1
    EXPECT_EQ(Kinds(), (std::vector<int>{ui::kMiniKindGreen, ui::kMiniKindBlue}));
    post(0, ChannelState::kClosed);
    EXPECT_EQ(Kinds(), (std::vector<int>{ui::kMiniKindNone, ui::kMiniKindBlue}));
    // A closed channel's light: the grey square in its white rim.
    const QImage light = kvtest::GrabWindow(mini_->Controls().Indicators()[0]->Handle());
    ASSERT_FALSE(light.isNull());
    EXPECT_EQ(light.width(), 9);
    EXPECT_EQ(kvtest::PixelRgb(light, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(kvtest::PixelRgb(light, 4, 4), 0x848484u);
}

TEST_F(MiniWindowTest, ALightsClickShowsNameAndStateOpaqueAndAMoveOverTheSceneClearsIt) {
    Open();
    struct Case {
        size_t light;
        std::string text;
        int service;
    };
    const Case cases[] = {
        {0, "Main: streaming", 6},
        // The core's error text as it gives it: addresses in it are masked already.
        {1, "Backup: rtmp://127.0.0.1/app/****: refused", 8},
    };
    for (const Case& c : cases) {
        OnGui([&] { kvtest::MouseClick(mini_->Controls().Indicators()[c.light]->Handle(), {2, 2}); });
        OnGui([&] {
            EXPECT_EQ(mini_->TitleStrip().Text(), c.text);
            EXPECT_EQ(mini_->TitleStrip().ServiceIndex(), c.service);
            EXPECT_EQ(mini_->TitleStrip().Alpha(), ui::kMiniStripTextAlpha);
        });
        OnGui([&] { kvtest::MouseMove(mini_->Controls().Handle(), {100, 100}); });
        OnGui([&] {
            EXPECT_EQ(mini_->TitleStrip().Text(), "");
            EXPECT_EQ(mini_->TitleStrip().Alpha(), ui::kMiniStripAlpha);
        });
    }
}

// An error longer than the strip, with an address that no blank breaks: the strip grows by as
// many lines as it needs and paints every one of them, instead of cutting the text short.
TEST_F(MiniWindowTest, ALongErrorWrapsOntoAsManyLinesAsItNeeds) {
    channels_[2].message = "Could not open output file 'rtmp://live-backup.example.net:1935/app/****'\n"
                           "connection refused by live-backup.example.net:1935";
    Open();
    OnGui([&] { kvtest::MouseClick(mini_->Controls().Indicators()[1]->Handle(), {2, 2}); });
    int strip = 0, height = 0;
    QImage shown;
    OnGui([&] {
        strip = ui::MiniStripHeight(mini_->TitleStrip().Theme());
        height = pui::GetClientRect(mini_->TitleStrip().Handle()).value_or(pui::Rect{}).height;
        shown = kvtest::GrabWindow(mini_->TitleStrip().Handle());
    });
    EXPECT_GT(height, 3 * strip / 2);  // three lines in place of one
    ASSERT_EQ(shown.height(), height);
    // Text on the last line as on the first: rows of the text's colour near the strip's bottom.
    const uint32_t background = kvtest::PixelRgb(shown, 1, 1);
    int lastInked = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width() / 2; ++x)
            if (kvtest::PixelRgb(shown, x, y) != background) lastInked = y;
    EXPECT_GT(lastInked, height - strip);
}

TEST_F(MiniWindowTest, TheGripsResizeWithTheAspectAndHideTheOverlaysWhileTheyDo) {
    Open();
    // The bottom-right grip: 100 pixels wider, the height by the aspect.
    OnGui([&] { kvtest::MousePress(mini_->Handle(), {475, 265}); });
    EXPECT_FALSE(Visible(mini_->Controls()));
    OnGui([&] { kvtest::MouseDrag(mini_->Handle(), {575, 270}); });
    EXPECT_EQ(Area(), (pui::Rect{1332, 108, 580, 326}));
    OnGui([&] { kvtest::MouseRelease(mini_->Handle(), {575, 270}); });
    EXPECT_TRUE(Visible(mini_->Controls()));
    // The overlays follow the new size: the controls area below the strip, the lights in its corner.
    OnGui([&] {
        const auto controls = pui::GetWindowBounds(mini_->Controls().Handle()).value_or(pui::Rect{});
        EXPECT_EQ(controls, (pui::Rect{0, 26, 580, 300}));
        const auto light = pui::GetWindowBounds(mini_->Controls().Indicators()[0]->Handle()).value_or(pui::Rect{});
        EXPECT_EQ(light, (pui::Rect{580 - 22, 300 - 22, 11, 11}));
    });
    // The bottom-left grip: narrower from the left, the right edge stays.
    OnGui([&] { kvtest::MousePress(mini_->Handle(), {3, 322}); });
    OnGui([&] { kvtest::MouseDrag(mini_->Handle(), {83, 322}); });
    OnGui([&] { kvtest::MouseRelease(mini_->Handle(), {3, 322}); });
    EXPECT_EQ(Area(), (pui::Rect{1412, 108, 500, 281}));
    // Below the minimum width (360 at 100 %) the width is kept.
    OnGui([&] { kvtest::MousePress(mini_->Handle(), {497, 278}); });
    OnGui([&] { kvtest::MouseDrag(mini_->Handle(), {297, 278}); });
    OnGui([&] { kvtest::MouseRelease(mini_->Handle(), {297, 278}); });
    EXPECT_EQ(Area(), (pui::Rect{1412, 108, 500, 281}));
    EXPECT_EQ(ui::CMiniWindow::SavedGeometry(), (Bounds{1412, 108, 500, 281}));
}

TEST_F(MiniWindowTest, MaximiseCoversTheScreenUntilEscOrTheButtonAndCloseRestoresTheSavedSize) {
    Open();
    const pui::Rect normal = Area();
    // The mouse over the window shows the strip, whose button toggles the size.
    const auto maximise = [&] {
        OnGui([&] { kvtest::MouseMove(mini_->Handle(), {100, 100}); });
        OnGui([&] { kvtest::MouseClick(mini_->TitleStrip().MaximizeButton().Handle(), {3, 3}); });
    };
    for (const bool byEsc : {true, false}) {
        rig_.Core().ClearCalls();
        maximise();
        EXPECT_EQ(Area(), (pui::Rect{0, 0, 1920, 1080}));
        OnGui([&] {
            EXPECT_TRUE(mini_->IsMaximized());
            EXPECT_EQ(mini_->TitleStrip().MaximizeButton().IconName(), "IDI_TITLE_RESTORE");
            EXPECT_FALSE(mini_->Controls().IsGripVisible());
            EXPECT_FALSE(pui::IsWindowVisible(mini_->TitleStrip().Handle()));
        });
        if (byEsc) {
            OnGui([&] { pui::SendMessage(mini_->Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 1); });
        } else {
            maximise();
        }
        EXPECT_EQ(Area(), normal);
        OnGui([&] {
            EXPECT_FALSE(mini_->IsMaximized());
            EXPECT_EQ(mini_->TitleStrip().MaximizeButton().IconName(), "IDI_TITLE_MAX");
        });
        // Each change of size binds the picture again.
        const std::vector<Binding> bindings = Bindings(rig_.Core());
        EXPECT_EQ(bindings.size(), 4u);
        EXPECT_EQ(Balance(bindings), 0);
    }
    // Esc at the normal size changes nothing.
    OnGui([&] { pui::SendMessage(mini_->Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 1); });
    EXPECT_EQ(Area(), normal);
    // Dragging does not move a desktop-sized window; closed while desktop-sized, the next one
    // opens at the size before.
    maximise();
    OnGui([&] {
        kvtest::MousePress(mini_->Handle(), {500, 500});
        kvtest::MouseDrag(mini_->Handle(), {600, 600});
        kvtest::MouseRelease(mini_->Handle(), {600, 600});
    });
    EXPECT_EQ(Area(), (pui::Rect{0, 0, 1920, 1080}));
    OnGui([&] { kvtest::MouseMove(mini_->Handle(), {100, 100}); });
    OnGui([&] { kvtest::MouseClick(mini_->TitleStrip().CloseButton().Handle(), {3, 3}); });
    EXPECT_EQ(ui::CMiniWindow::SavedGeometry(), (Bounds{normal.x, normal.y, normal.width, normal.height}));
}

TEST_F(MiniWindowTest, HoverShowsTheStripAndGripUntilTheCursorIsFoundOutside) {
    Open();
    OnGui([&] {
        QCursor::setPos(1400, 200);
        kvtest::MouseMove(mini_->Handle(), {68, 92});
    });
    EXPECT_TRUE(Visible(mini_->TitleStrip()));
    OnGui([&] { EXPECT_TRUE(mini_->Controls().IsGripVisible()); });
    OnGui([&] { QCursor::setPos(10, 10); });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !Visible(mini_->TitleStrip()); }, 5s));
    OnGui([&] { EXPECT_FALSE(mini_->Controls().IsGripVisible()); });
}

// The main window's side: a minimise makes one mini window, bound to the active scene; the
// restore deletes it, detached; channel states reach its lights.
class MainWindowMiniMode : public kvtest::RunningUi {
protected:
    void SetUp() override {
        ui::CMiniWindow::ForgetSavedGeometry();
        ScriptChannels(core_, &channels_, 1);
        RunningUi::SetUp();
    }
    void TearDown() override {
        RunningUi::TearDown();
        ui::CMiniWindow::ForgetSavedGeometry();
    }
    ui::CMiniWindow* Mini() {
        ui::CMiniWindow* mini = nullptr;
        OnGui([&] { mini = Main().MiniWindow(); });
        return mini;
    }
    void Restore() {
        OnGui([&] { pui::SendMessage(MainHandle(), pui::WM_SIZE, pui::SIZE_RESTORED, pui::MakeLParam(1440, 900)); });
    }

    std::map<int, Channel> channels_{{0, {"Main", 6, ChannelState::kConnecting, ""}}};
};

TEST_F(MainWindowMiniMode, MinimiseShowsOneMiniWindowAndTheRestoreRemovesItDetached) {
    core_.ClearCalls();
    OnGui([&] { pui::MinimizeWindow(MainHandle()); });
    ui::CMiniWindow* mini = Mini();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(Visible(*mini));
    EXPECT_EQ(Balance(Bindings(core_)), 1);
    // The aspect is the scene preview's.
    pui::Rect preview, area;
    OnGui([&] {
        preview = pui::GetClientRect(Main().CanvasPanel().Preview().Handle()).value_or(pui::Rect{});
        area = pui::GetWindowBounds(mini->Handle()).value_or(pui::Rect{});
    });
    EXPECT_EQ(area.height, static_cast<int>(area.width / ui::PreviewAspect(preview.width, preview.height)));
    // A second minimise report keeps one mini window bound.
    OnGui([&] { pui::SendMessage(MainHandle(), pui::WM_SIZE, pui::SIZE_MINIMIZED, 0); });
    EXPECT_NE(Mini(), nullptr);
    EXPECT_EQ(Balance(Bindings(core_)), 1);
    Restore();
    EXPECT_EQ(Mini(), nullptr);
    const std::vector<Binding> bindings = Bindings(core_);
    EXPECT_EQ(bindings.size(), 4u);
    EXPECT_EQ(Balance(bindings), 0);
    // A restore while not in mini mode changes nothing.
    Restore();
    EXPECT_EQ(Bindings(core_).size(), 4u);
}

TEST_F(MainWindowMiniMode, TheUiEndingWhileMinimisedUnbindsTheMiniWindowWhileTheCoreIsThere) {
    core_.ClearCalls();
    OnGui([&] { pui::MinimizeWindow(MainHandle()); });
    ASSERT_NE(Mini(), nullptr);
    // The core stops the UI first in its shut-down; the detach must reach it then.
    view_.StopUiThread();
    const std::vector<Binding> bindings = Bindings(core_);
    EXPECT_EQ(bindings.size(), 2u);
    EXPECT_EQ(Balance(bindings), 0);
}

TEST_F(MainWindowMiniMode, ChannelStatesPostedToTheMainWindowReachTheMiniWindowsLights) {
    OnGui([&] { pui::MinimizeWindow(MainHandle()); });
    ASSERT_NE(Mini(), nullptr);
    OnGui([&] { EXPECT_EQ(Mini()->Controls().Indicators()[0]->Kind(), ui::kMiniKindYellow); });
    OnGui([&] { pui::PostMessage(MainHandle(), ui::WM_STREAM_STATE, 0, ChannelState::kStreaming); });
    kvtest::FlushGuiQueue();
    OnGui([&] { EXPECT_EQ(Mini()->Controls().Indicators()[0]->Kind(), ui::kMiniKindGreen); });
    Restore();
    // Without a mini window the state goes nowhere else.
    OnGui([&] { pui::PostMessage(MainHandle(), ui::WM_STREAM_STATE, 0, ChannelState::kError); });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(Mini(), nullptr);
}

}  // namespace
