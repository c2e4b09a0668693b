// The canvas panel inside the running main window, with FakeCore as the core and stand-in UI
// timers as the clock: its place at 1440 x 900, the go-live, record, mute and snapshot state
// machines, the statistics line and its "~" toggle, and requests the core does not answer or
// answers by throwing.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/ui_timers.h"
#include "tests/tools/screenshot.h"
#include "tests/view/mainwindow/running_ui.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

// Fires when told, as the GUI thread would when a second has passed.
class StandInTimers final : public pui::IUiTimers {
public:
    // The object registers itself, so it has to exist before the code under test asks for its
    // first timer, and has to outlive the last one.
    StandInTimers() { pui::SetUiTimers(this); }
    ~StandInTimers() override { pui::SetUiTimers(nullptr); }
    // The interval is stored but not used by Tick, which fires a timer whatever its period. Ids
    // count up from 1, so 0 is never handed out and a killed id is not used again.
    uintptr_t Set(uint32_t intervalMs, std::function<void()> callback) override {
        // The panel sets and kills timers on the GUI thread while the test thread calls Count and
        // Tick, so each access to the map takes the lock.
        std::lock_guard<std::mutex> guard(lock_);
        timers_[next_] = {intervalMs, std::move(callback)};
        return next_++;
    }
    // False means that the id was unknown or already killed.
    bool Kill(uintptr_t id) override {
        std::lock_guard<std::mutex> guard(lock_);
        return timers_.erase(id) > 0;
    }
    // One tick of every live timer, on the GUI thread.
    void Tick() {
        // The callbacks run from a copy, with the lock released. A callback may call Kill or Set,
        // as the live timer does when the broadcast ends; under the lock that would deadlock, and
        // on the map itself it would break the loop. In return, a timer killed by an earlier
        // callback of the same tick still fires once more.
        std::map<uintptr_t, std::pair<uint32_t, std::function<void()>>> live;
        {
            std::lock_guard<std::mutex> guard(lock_);
            live = timers_;
        }
        OnGui([&] {
            for (auto& [id, timer] : live) timer.second();
        });
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock_);
        return timers_.size();
    }

private:
    std::mutex lock_;
    std::map<uintptr_t, std::pair<uint32_t, std::function<void()>>> timers_;
    uintptr_t next_ = 1;
};

// What a test compares of a button in one go. The defaulted comparison covers icon, text and
// enabled state, so an expected value has to name all three.
struct ButtonState {
    std::string icon;
    std::string text;
    bool enabled;
    bool operator==(const ButtonState&) const = default;
};

// GoogleTest prints both sides of a failed EXPECT_EQ with this. It has to stay in the namespace of
// ButtonState to be found.
std::ostream& operator<<(std::ostream& out, const ButtonState& state) {
    return out << "{" << state.icon << ", \"" << state.text << "\", " << (state.enabled ? "enabled" : "disabled") << "}";
}

class CanvasPanelTest : public kvtest::RunningUi {
protected:
    // The answers are registered before the base starts the UI, because the panel may ask the core
    // while it is being built. The calls recorded during that start are dropped afterwards, so
    // that call lists and call indexes in the tests begin with the test's own commands.
    void SetUp() override {
        // The handlers read the fixture's members at each request, so a test changes the core's
        // answer by assigning a member, without registering the handler again.
        core_.OnCommand<uint8_t>(CMD_IS_STREAMING, [this](uint8_t& out) { out = streaming_; return 1; });
        core_.OnCommand<int32_t>(CMD_COUNT_ACTIVE_STREAMS, [this](int32_t& out) { out = active_; return 1; });
        core_.OnCommand<int64_t>(CMD_GET_STREAM_TIME, [this](int64_t& out) { out = seconds_; return 1; });
        core_.OnAction<uint8_t>(ACTION_IS_STARTING_STREAMS, [this](uint8_t& out) { out = starting_; return 1; });
        core_.OnBareAction(ACTION_START_STREAMS, [] { return 0; });
        core_.OnBareAction(ACTION_STOP_STREAMS, [] { return 0; });
        RunningUi::SetUp();
        core_.ClearCalls();
    }
    ui::CCanvasPanel& Panel() { return Main().CanvasPanel(); }
    // Calls the panel's handler directly, as a press of the button with this id would, and returns
    // when the handler is done. A test can look at the buttons right after it.
    void Command(int id) {
        OnGui([&] { Panel().OnCommand(Panel().Handle(), id, pui::kNoWindow, 0); });
    }
    // The three values are read in one visit to the GUI thread, so no handler can run between them
    // and mix two states.
    ButtonState State(ui::CButton& button) {
        ButtonState state;
        OnGui([&] { state = {button.IconName(), button.Text(), pui::IsWindowEnabled(button.Handle())}; });
        return state;
    }
    // The message is posted and not sent, so the queue has to be flushed before the caller may
    // look at its effect.
    void PostToMain(uint32_t message) {
        OnGui([&] { pui::PostMessage(MainHandle(), message, 0, 0); });
        kvtest::FlushGuiQueue();
    }

    StandInTimers timers_;  // installed before the UI starts, so the panel's timers are these
    // Atomic because the test thread writes these while the handlers read them on behalf of the
    // GUI thread.
    std::atomic<uint8_t> streaming_{0};
    std::atomic<uint8_t> starting_{0};
    std::atomic<int32_t> active_{0};
    std::atomic<int64_t> seconds_{0};
};

TEST_F(CanvasPanelTest, SitsRightOfTheBarsAndKeepsThePreviewBoxAt1440x900) {
    // The bars take 410 on the left and 88 at the top, which leaves 1440 - 410 = 1030 by 900 - 88
    // = 812 for the panel: the panel size used in the layout test.
    OnGui([&] { Main().SetWindowRect({0, 0, 1440, 900}); });
    PostToMain(ui::WM_LAYOUT_CANVAS_PANEL);
    // Bounds hold x, y, width and height, so the preview reads 958 x 538 here, where the layout
    // test gives the same box by its edges 994 and 610.
    ui::Bounds panel, preview;
    OnGui([&] {
        panel = Panel().GetBoundsInParent();
        preview = Panel().Preview().GetBoundsInParent();
    });
    EXPECT_EQ(panel, (ui::Bounds{410, 88, 1030, 812}));
    EXPECT_EQ(preview, (ui::Bounds{36, 72, 958, 538}));
}

TEST_F(CanvasPanelTest, GoLiveStartsTicksClosesAndReturnsToIdle) {
    // The timers that run before going live. Later counts are compared with this one, so the test
    // does not depend on how many there are.
    const size_t statisticsOnly = timers_.Count();
    // Nothing to start: the button stays as it was and no live timer runs.
    Command(ui::kCmdGoLive);
    EXPECT_EQ(State(Panel().GoLiveButton()), (ButtonState{"IDI_GO_LIVE", "", true}));
    EXPECT_EQ(timers_.Count(), statisticsOnly);

    // From here on the core reports its starter as running, which is what makes the panel take the
    // start as accepted, show the live icon and set one more timer.
    starting_ = 1;
    Command(ui::kCmdGoLive);
    EXPECT_EQ(State(Panel().GoLiveButton()), (ButtonState{"IDI_STREAM_ON", "", true}));
    EXPECT_EQ(timers_.Count(), statisticsOnly + 1);
    // Kept to prove below that the time is really painted, and not only stored as the button's
    // text.
    const QImage withoutTime = kvtest::GrabWindow(Panel().GoLiveButton().Handle());

    streaming_ = 1;
    seconds_ = 7;
    timers_.Tick();
    EXPECT_EQ(State(Panel().GoLiveButton()).text, "00:00:07");
    EXPECT_NE(kvtest::GrabWindow(Panel().GoLiveButton().Handle()), withoutTime);  // the time shows over the icon
    // 360000 seconds, to show that the button takes a time with three hour digits.
    seconds_ = 100 * 3600;
    timers_.Tick();
    EXPECT_EQ(State(Panel().GoLiveButton()).text, "100:00:00");

    // Not streaming but a stream still active, or the starter still running: wait.
    streaming_ = 0;
    active_ = 1;
    timers_.Tick();
    active_ = 0;
    starting_ = 1;
    timers_.Tick();
    // The text is still the one of the last tick that found the core streaming: a waiting tick
    // neither clears nor updates it.
    EXPECT_EQ(State(Panel().GoLiveButton()), (ButtonState{"IDI_STREAM_ON", "100:00:00", true}));

    // The broadcast ended by itself: "Closing" until the core reports every stream ended.
    starting_ = 0;
    // Now nothing streams, no stream is active and the starter is idle, so this tick ends the live
    // state. The live timer is killed from inside its own callback here.
    timers_.Tick();
    EXPECT_EQ(State(Panel().GoLiveButton()), (ButtonState{"IDI_STREAM_ON", "Closing", false}));
    EXPECT_FALSE(Panel().IsLiveTimerRunning());
    EXPECT_EQ(timers_.Count(), statisticsOnly);
    // This message alone brings the button back: "Closing" has no timer left that could end it.
    PostToMain(ui::WM_STREAMS_ENDED);
    EXPECT_EQ(State(Panel().GoLiveButton()), (ButtonState{"IDI_GO_LIVE", "", true}));
}

TEST_F(CanvasPanelTest, GoLiveWhileStreamingStopsAndShowsClosing) {
    starting_ = 1;
    Command(ui::kCmdGoLive);
    streaming_ = 1;
    // Drops the requests of the first press, so the list below holds those of the second press
    // only.
    core_.ClearCalls();
    Command(ui::kCmdGoLive);
    // The list is exact: the panel asks whether the core streams, then stops it, and sends no
    // start request. The order matters, since the answer decides between starting and stopping.
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{CMD_IS_STREAMING, ACTION_STOP_STREAMS}));
    EXPECT_EQ(State(Panel().GoLiveButton()), (ButtonState{"IDI_STREAM_ON", "Closing", false}));
    EXPECT_FALSE(Panel().IsLiveTimerRunning());
}

TEST_F(CanvasPanelTest, RecordStartsStopsAndWaitsForTheRecorderToGo) {
    // Plays the recorder: CMD_SET_RECORDING stores the flag and CMD_IS_RECORDING reports it, so
    // the panel sees the effect of its own request when it asks again.
    std::atomic<bool> recording{false};
    core_.OnBareCommand(CMD_IS_RECORDING, [&] { return recording ? 1 : 0; });
    core_.OnCommand<int32_t>(CMD_SET_RECORDING, [&](int32_t& flag) { recording = flag != 0; return 1; });
    Command(ui::kCmdRecord);
    EXPECT_EQ(State(Panel().RecordButton()), (ButtonState{"IDI_MAIN_RECORD_ON", "", true}));
    Command(ui::kCmdRecord);
    // The icon goes back at once, but the button stays disabled until the streamer is gone, so no
    // new recording can be asked for in between.
    EXPECT_EQ(State(Panel().RecordButton()), (ButtonState{"IDI_MAIN_RECORD", "", false}));
    // The index counts from the ClearCalls in SetUp. One request more or less in either press
    // would shift it, so it has to follow any change to what the record handler asks.
    EXPECT_EQ(core_.RecordAt<int32_t>(4), 0);  // the second CMD_SET_RECORDING stops
    PostToMain(ui::WM_STREAMER_DESTROYED);
    EXPECT_EQ(State(Panel().RecordButton()), (ButtonState{"IDI_MAIN_RECORD", "", true}));
}

TEST_F(CanvasPanelTest, MuteTogglesTheGlobalMuteAndWithCtrlTheSceneMonitor) {
    // Two separate switches that start in opposite states, so a press that reached the wrong one
    // would show.
    std::atomic<bool> muted{false};
    std::atomic<bool> monitor{true};
    std::atomic<bool> ctrl{false};
    core_.OnBareCommand(CMD_GET_GLOBAL_MUTE, [&] { return muted ? 1 : 0; });
    core_.OnCommand<int32_t>(CMD_SET_GLOBAL_MUTE, [&](int32_t& flag) { muted = flag != 0; return 1; });
    core_.OnBareCommand(CMD_GET_SCENE_MONITOR, [&] { return monitor ? 1 : 0; });
    core_.OnCommand<int32_t>(CMD_SET_SCENE_MONITOR, [&](int32_t& flag) { monitor = flag != 0; return 1; });
    // The probe takes the place of the real Ctrl key, so the test does not depend on the keyboard.
    OnGui([&] { Panel().SetCtrlProbe([&] { return ctrl.load(); }); });

    Command(ui::kCmdMute);
    EXPECT_TRUE(muted);
    EXPECT_EQ(State(Panel().MuteButton()).icon, "IDI_MAIN_MUTED");
    ctrl = true;
    Command(ui::kCmdMute);
    EXPECT_FALSE(monitor);
    EXPECT_TRUE(muted);
    EXPECT_EQ(State(Panel().MuteButton()).icon, "IDI_MAIN_MUTED");  // the icon shows the global mute only
    ctrl = false;
    // Without Ctrl the press goes to the global mute again and takes it from on to off; the scene
    // monitor plays no part.
    Command(ui::kCmdMute);
    EXPECT_FALSE(muted);
    EXPECT_EQ(State(Panel().MuteButton()).icon, "IDI_MAIN_MUTE");
}

TEST_F(CanvasPanelTest, SnapshotUnderTheCurtainUnlessCtrlIsHeld) {
    std::atomic<bool> ctrl{false};
    // One entry for each snapshot, written while Command waits for the handler, so the test thread
    // can read it afterwards without a lock.
    std::vector<bool> curtainDuringShot;
    core_.OnBareAction(ACTION_TAKE_SNAPSHOT, [&] {
        // Runs on the GUI thread, inside the panel's handler.
        curtainDuringShot.push_back(pui::IsWindowVisible(Main().Curtain().Handle()));
        // The icon is changed before the core is asked and set back after the answer, so the "on"
        // icon can be seen only from inside this action.
        EXPECT_EQ(Panel().SnapshotButton().IconName(), "IDI_MAIN_SNAPSHOT_ON");
        return 0;
    });
    OnGui([&] { Panel().SetCtrlProbe([&] { return ctrl.load(); }); });
    Command(ui::kCmdSnapshot);
    ctrl = true;
    Command(ui::kCmdSnapshot);
    EXPECT_EQ(curtainDuringShot, (std::vector<bool>{true, false}));
    // Starts as true so that the check below fails if the window was never asked.
    bool curtainAfter = true;
    OnGui([&] { curtainAfter = pui::IsWindowVisible(Main().Curtain().Handle()); });
    EXPECT_FALSE(curtainAfter);
    EXPECT_EQ(State(Panel().SnapshotButton()).icon, "IDI_MAIN_SNAPSHOT");
}

TEST_F(CanvasPanelTest, StatisticsLineTicksAndAClickTogglesTheAverages) {
    std::string text;
    // Stores the line in text as well as returning it, so the message of a failed check prints the
    // very line that was compared.
    const auto Text = [&] {
        OnGui([&] { text = Panel().StatisticsLabel().Text(); });
        return text;
    };
    // rfind with position 0 matches at the start only, so a line beginning with "~CPU: " fails
    // here. The figures depend on the machine, so just the fixed parts are compared.
    EXPECT_EQ(Text().rfind("CPU: ", 0), 0u) << text;
    EXPECT_NE(Text().find("% | RAM: "), std::string::npos) << text;
    ui::Bounds label;
    OnGui([&] { label = Panel().StatisticsLabel().GetBoundsInParent(); });
    // The label lets clicks through to the panel.
    OnGui([&] { kvtest::MouseClick(Panel().Handle(), {label.x + 5, label.y + 5}); });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(Text().rfind("~CPU: ", 0), 0u) << text;
    EXPECT_NE(Text().find("% | ~RAM: "), std::string::npos) << text;
    // The tick writes the line anew and has to keep the chosen form.
    timers_.Tick();
    EXPECT_EQ(Text().rfind("~CPU: ", 0), 0u) << text;
    // A click beside the label changes nothing; one on it returns to current values.
    OnGui([&] { kvtest::MouseClick(Panel().Handle(), {label.x + label.width + 5, label.y + 5}); });
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(Panel().ShowsAverages());
    OnGui([&] { kvtest::MouseClick(Panel().Handle(), {label.x + 5, label.y + 5}); });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(Text().rfind("CPU: ", 0), 0u) << text;
}

// A core that does not answer yet (every request 0) or throws leaves every button as it was.
TEST_F(CanvasPanelTest, UnansweredAndThrowingRequestsLeaveTheButtons) {
    // Says "not recording" before and after the press, so the panel finds that nothing has started
    // and keeps the icon.
    core_.OnBareCommand(CMD_IS_RECORDING, [] { return 0; });
    Command(ui::kCmdRecord);
    Command(ui::kCmdMute);
    Command(ui::kCmdSnapshot);
    EXPECT_EQ(State(Panel().RecordButton()), (ButtonState{"IDI_MAIN_RECORD", "", true}));
    EXPECT_EQ(State(Panel().MuteButton()), (ButtonState{"IDI_MAIN_MUTE", "", true}));
    EXPECT_EQ(State(Panel().SnapshotButton()), (ButtonState{"IDI_MAIN_SNAPSHOT", "", true}));

    // The return type is spelled out because a lambda that only throws would otherwise return
    // void. These handlers take the place of the ones that answered before.
    core_.OnCommand<uint8_t>(CMD_IS_STREAMING, [](uint8_t&) -> int64_t { throw std::runtime_error("core down"); });
    core_.OnBareCommand(CMD_IS_RECORDING, []() -> int64_t { throw std::runtime_error("core down"); });
    Command(ui::kCmdGoLive);  // taken as not streaming; nothing starts
    Command(ui::kCmdRecord);
    EXPECT_EQ(State(Panel().GoLiveButton()), (ButtonState{"IDI_GO_LIVE", "", true}));
    EXPECT_EQ(State(Panel().RecordButton()), (ButtonState{"IDI_MAIN_RECORD", "", true}));
    // An exception from the core must end in the panel's handler: the window is still there and
    // the GUI thread still answers.
    bool alive = false;
    OnGui([&] { alive = pui::IsWindow(Panel().Handle()); });
    EXPECT_TRUE(alive);
}

}  // namespace
