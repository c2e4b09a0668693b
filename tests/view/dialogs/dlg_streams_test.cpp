// The channel list over the running main window with the core's channel commands answered from
// a list the test holds: sizes by channel count, deleting a row, the slider's look by state,
// the row's texts, the restream switch's two zones and the edit requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/address_settings.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "broadcast/service_catalogue.h"
#include "broadcast/stream_channel.h"
#include "platform/ui/recording_shell.h"
#include "project/app_options.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/screenshot.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/dlg_stream_basic.h"
#include "view/dialogs/dlg_stream_channel.h"
#include "view/dialogs/dlg_streams.h"
#include "view/percent_scale.h"
#include "view/theme.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
namespace kc = kestrava;

// Plays the core for the channel list: command handlers answer from channels_, state_, streaming_
// and options_, and the tests compare the panel, the dialogs and those members after each click or
// message. Input goes in on the GUI thread through OnGui; FlushGuiQueue lets posted work finish
// before anything is checked. Modal dialogs are started by a posted message and then found with
// WaitForModal. lock_ guards channels_ between the test and the handlers, so the test must let go
// of it before the panel or the main window asks for a channel.
class StreamsPanelTest : public kvtest::RunningUi {
protected:
    void SetUp() override {
        RunningUi::SetUp();
        // Handlers fill the record passed by reference; 1 means the command was carried out and 0
        // that it was refused.
        core_.OnCommand<int32_t>(kc::CMD_GET_CHANNEL_COUNT, [this](int32_t& count) {
            std::lock_guard<std::mutex> guard(lock_);
            count = static_cast<int32_t>(channels_.size());
            return 1;
        });
        core_.OnCommand<ChannelQuery>(kc::CMD_GET_CHANNEL, [this](ChannelQuery& query) {
            std::lock_guard<std::mutex> guard(lock_);
            // An index outside the list is refused. This is how the tests play a channel that has
            // gone or was never there.
            if (query.index < 0 || query.index >= static_cast<int32_t>(channels_.size())) return 0;
            query.channel = channels_[query.index];
            return 1;
        });
        core_.OnCommand<ChannelQuery>(kc::CMD_SET_CHANNEL, [this](ChannelQuery& query) {
            std::lock_guard<std::mutex> guard(lock_);
            // at() throws for a bad index instead of refusing it: a set for a channel that isn't
            // there would be a mistake in the test.
            channels_.at(query.index) = query.channel;
            return 1;
        });
        core_.OnCommand<StreamChannel>(kc::CMD_ADD_CHANNEL, [this](StreamChannel& channel) {
            std::lock_guard<std::mutex> guard(lock_);
            channels_.push_back(channel);
            return 1;
        });
        core_.OnCommand<int32_t>(kc::CMD_REMOVE_CHANNEL, [this](int32_t& index) {
            std::lock_guard<std::mutex> guard(lock_);
            // Refuses without touching the list, which the trash test uses with row 7.
            if (index < 0 || index >= static_cast<int32_t>(channels_.size())) return 0;
            channels_.erase(channels_.begin() + index);
            return 1;
        });
        core_.OnCommand<ChannelState>(kc::CMD_GET_CHANNEL_STATE, [this](ChannelState& state) {
            std::lock_guard<std::mutex> guard(lock_);
            // The same state goes out whichever channel is asked for, so a test can tell a row
            // that asked again from one that didn't.
            state.state = state_;
            state.flags = stateFlags_;
            state.message = stateMessage_;
            return 1;
        });
        core_.OnCommand<uint8_t>(kc::CMD_IS_STREAMING, [this](uint8_t& streaming) {
            streaming = streaming_;
            return 1;
        });
        core_.OnCommand<CAppOptions*>(kc::CMD_GET_OPTIONS_OBJECT, [this](CAppOptions*& options) {
            // Hands out the test's own object: a flag changed by the panel can be read directly in
            // options_.
            options = &options_;
            return 1;
        });
    }

    // Replaces the list in the pretended core only. An open panel keeps its rows until it runs
    // again or a row is redrawn. Takes lock_ itself, so it must not be called with lock_ held.
    void SetChannels(const std::vector<std::string>& names, int32_t serviceIndex = 0) {
        std::lock_guard<std::mutex> guard(lock_);
        channels_.clear();
        for (const std::string& name : names) {
            StreamChannel channel;
            channel.displayName = name;
            channel.serviceIndex = serviceIndex;
            channels_.push_back(channel);
        }
    }
    ui::CDlgStreams& Panel() { return static_cast<ui::CDlgStreams&>(*Main().TopBar().ChannelList()); }
    void RunPanel() { OnGui([&] { Panel().Run(); }); }
    // Gives an empty rectangle when the window has no bounds, so a comparison fails instead of
    // reading nothing.
    pui::Rect Bounds(pui::WindowHandle window) {
        pui::Rect bounds;
        OnGui([&] { bounds = pui::GetWindowBounds(window).value_or(pui::Rect{}); });
        return bounds;
    }

    // The dialog of that kind once its nested loop runs innermost.
    template <class D>
    D* WaitForModal() {
        // Up to 300 tries, each letting the GUI thread work through its queue. A dialog of another
        // type that runs innermost counts as not there yet, as when the chooser is still up while
        // the settings are awaited.
        for (int i = 0; i < 300; ++i) {
            D* dialog = nullptr;
            OnGui([&] { dialog = dynamic_cast<D*>(ui::CDialog::InnermostModal()); });
            if (dialog) return dialog;
            kvtest::FlushGuiQueue();
        }
        ADD_FAILURE() << "no such dialog runs";
        return nullptr;
    }
    // Sends the command a button of that id would send, without a click; 1 is OK and 2 is cancel.
    // Call it on the GUI thread.
    static void Press(ui::CDialog& dialog, int id) {
        ui::SendCommand(dialog.Handle(), static_cast<uint32_t>(id), 0, pui::kNoWindow);
    }
    // Posted and not sent, so that OnGui returns while the main window goes on into a modal loop.
    // An index of -1 asks for a new channel.
    void PostEdit(int32_t index) {
        OnGui([&] { pui::PostMessage(MainHandle(), ui::WM_EDIT_CHANNEL, static_cast<pui::WParam>(index), 0); });
    }

    // Guards channels_. It is not recursive, so a handler that runs while the test holds it would
    // wait for good.
    std::mutex lock_;
    std::vector<StreamChannel> channels_;
    // What the state handler reports for each channel, together with the flags and the message
    // below.
    int32_t state_ = 0;
    uint32_t stateFlags_ = 0;
    std::string stateMessage_;
    uint8_t streaming_ = 0;
    CAppOptions options_;
};

// Runs the panel anew for each count. With 3 channels the height is 3 * 68 + 2 * 16 + 120 = 356,
// and the add button stands 48 above the bottom, at 308.
TEST_F(StreamsPanelTest, PanelGrowsWithTheChannelsAndKeepsAddChannelBelowTheLastRow) {
    const struct {
        int channels;
        int height;  // design units
        int addY;
    } cases[] = {{0, 120, 72}, {1, 188, 140}, {2, 272, 224}, {3, 356, 308}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        SetChannels(std::vector<std::string>(c.channels, "Channel"));
        RunPanel();
        const pui::Rect panel = Bounds(Panel().Handle());
        const pui::Rect add = Bounds(Panel().FindControl(ui::kStreamsAddChannel)->Handle());
        const int n = c.channels;
        // Each measure is scaled before it is multiplied, so rounding at other scales matches the
        // sum of real rows. The test for n < 2 keeps an empty list from getting a gap of -16.
        const int height = ui::ScaledByDpi(68) * n + (n < 2 ? 0 : (n - 1) * ui::ScaledByDpi(16)) + ui::ScaledByDpi(120);
        EXPECT_EQ(panel.height, height);
        EXPECT_EQ(panel.width, ui::ScaledByDpi(304));
        EXPECT_EQ(add.y, height - ui::ScaledByDpi(48));
        // The table holds design units, which equal pixels only at 100 %; the sums above hold at
        // each scale.
        if (ui::g_dpiScale == 100) {
            EXPECT_EQ(panel.height, c.height);
            EXPECT_EQ(add.y, c.addY);
        }
        OnGui([&] { EXPECT_EQ(Panel().Rows().size(), static_cast<size_t>(n)); });
        OnGui([&] { Panel().Close(); });
    }
}

TEST_F(StreamsPanelTest, DeletingTheMiddleRowRenumbersTheRowsBehindIt) {
    SetChannels({"First", "Second", "Third"});
    RunPanel();
    // Row 1 is the middle one. After the removal "Third" has to move up from index 2 to 1, in its
    // position and in its own RowIndex.
    OnGui([&] { kvtest::MouseClick(Panel().Rows()[1]->Trash().Handle(), {4, 4}); });
    kvtest::FlushGuiQueue();
    OnGui([&] {
        ASSERT_EQ(Panel().Rows().size(), 2u);
        EXPECT_EQ(Panel().Rows()[0]->ChannelName(), "First");
        EXPECT_EQ(Panel().Rows()[1]->ChannelName(), "Third");
        EXPECT_EQ(Panel().Rows()[1]->RowIndex(), 1);
    });
    bool removed = false;
    // Looks for the index sent with the last remove command; it must be the row's index from
    // before the renumbering.
    for (const auto& call : core_.Calls())
        if (call.code == kc::CMD_REMOVE_CHANNEL) removed = std::any_cast<int32_t>(call.record) == 1;
    EXPECT_TRUE(removed);
    // A trash press the core refuses still rebuilds the rows.
    OnGui([&] { pui::SendMessage(Panel().Handle(), pui::WM_COMMAND, pui::MakeWParam(ui::kRowTrash, 7), 0); });
    // The command named row 7 of a list of two, so the core refused it and both rows must come
    // back.
    OnGui([&] { EXPECT_EQ(Panel().Rows().size(), 2u); });
}

// Checks the icon table directly first, then the same rule through a live row and a click.
TEST_F(StreamsPanelTest, SliderIconFollowsTheActiveFlagAndTheStreamState) {
    const struct {
        bool active;
        int32_t state;
        const char* icon;
    } cases[] = {{false, 2, "IDI_SLIDER_OFF"}, {true, 0, "IDI_SLIDER_ON"}, {true, 1, "IDI_SLIDER_YL"},
                 {true, 2, "IDI_SLIDER_GR"},   {true, 3, "IDI_SLIDER_GR"}, {true, 4, "IDI_SLIDER_GS"},
                 {true, 5, "IDI_SLIDER_OR"},   {true, 6, "IDI_SLIDER_ON"}, {true, 7, "IDI_SLIDER_RD"},
                 {true, 8, "IDI_SLIDER_RD"},   {true, 9, "IDI_SLIDER_ON"}, {true, -1, "IDI_SLIDER_ON"}};
    // An inactive channel shows "off" whatever its state is. States without an icon of their own
    // (0, 6, 9 and -1) show the plain "on" icon.
    for (const auto& c : cases) EXPECT_EQ(ui::SliderIconFor(c.active, c.state), c.icon) << c.active << " " << c.state;

    SetChannels({"Live"});
    {
        // The lock lives only in this block; RunPanel makes the handlers take it.
        std::lock_guard<std::mutex> guard(lock_);
        channels_[0].active = 0;
        state_ = 2;
    }
    RunPanel();
    OnGui([&] { EXPECT_EQ(Panel().Rows()[0]->Slider().IconName(), "IDI_SLIDER_OFF"); });
    // A click on the slider switches the channel on in the core and shows the stream's state
    // once the row reads it again.
    OnGui([&] { kvtest::MouseClick(Panel().Rows()[0]->Slider().Handle(), {4, 4}); });
    kvtest::FlushGuiQueue();
    {
        std::lock_guard<std::mutex> guard(lock_);
        EXPECT_EQ(channels_[0].active, 1);
    }
    OnGui([&] {
        // The click alone gives the plain "on" icon. Only the redraw asks for the state, finds 2
        // and turns the slider green.
        EXPECT_EQ(Panel().Rows()[0]->Slider().IconName(), "IDI_SLIDER_ON");
        Panel().Rows()[0]->Redraw();
        EXPECT_EQ(Panel().Rows()[0]->Slider().IconName(), "IDI_SLIDER_GR");
    });
    const auto codes = core_.Codes();
    // One click must store the channel once; the redraw must not write it back.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kc::CMD_SET_CHANNEL), 1);
}

TEST_F(StreamsPanelTest, RowTextsAndFrameRates) {
    // Whole rates lose their decimals and others get two, so 25.5 becomes "25.50". 29.97f is
    // slightly off once widened to double and must still read "29.97".
    const std::pair<double, const char*> rates[] = {{30.0, "30"}, {29.97f, "29.97"}, {25.5, "25.50"}, {60.0, "60"}};
    for (const auto& [rate, text] : rates) EXPECT_EQ(ui::FormatRowFrameRate(rate), text) << rate;

    SetChannels({"Main"}, 0);
    {
        std::lock_guard<std::mutex> guard(lock_);
        StreamChannel outside;
        outside.displayName = "Unknown service";
        // One past the last service, the first index without a catalogue entry. The row then
        // leaves the service's name and icon empty but still shows the channel's own name.
        outside.serviceIndex = kServiceCount;
        channels_.push_back(outside);
    }
    RunPanel();
    OnGui([&] {
        const auto& known = *Panel().Rows()[0];
        EXPECT_EQ(known.ServiceName(), FindServiceInfo(0)->displayName);
        EXPECT_EQ(known.ChannelName(), "Main");
        const auto& outside = *Panel().Rows()[1];
        EXPECT_EQ(outside.ServiceName(), "");
        EXPECT_EQ(outside.ServiceIcon(), "");
        EXPECT_EQ(outside.ChannelName(), "Unknown service");
    });
    // A row whose channel is gone keeps what it showed.
    SetChannels({});
    OnGui([&] {
        // The core now refuses the channel, and a redraw must not blank the row.
        Panel().Rows()[0]->Redraw();
        EXPECT_EQ(Panel().Rows()[0]->ChannelName(), "Main");
    });
}

// The switch is split at 20 design units: up to and including that column a click opens the
// parameters, and from the next column on it flips the option.
TEST_F(StreamsPanelTest, RestreamSwitchKnobOpensParametersAndTheRestFlipsTheOption) {
    int parameterRuns = 0;
    // A counter takes the place of the parameters dialog, so a press on the knob leaves no modal
    // loop behind.
    OnGui([&] { Panel().SetRestreamParametersRunner([&] { ++parameterRuns; }); });
    RunPanel();
    const auto press = [&](int x) {
        OnGui([&] { kvtest::MouseClick(Panel().FindControl(ui::kStreamsRestreamSwitch)->Handle(), {x, 5}); });
        kvtest::FlushGuiQueue();
    };
    const auto icon = [&] {
        std::string name;
        OnGui([&] { name = static_cast<ui::CButton*>(Panel().FindControl(ui::kStreamsRestreamSwitch))->IconName(); });
        return name;
    };
    EXPECT_EQ(icon(), "IDI_RESTREAM_OFF");
    streaming_ = 1;
    press(ui::ScaledByDpi(20));  // the knob works while streaming
    EXPECT_EQ(parameterRuns, 1);
    const size_t boxesBefore = boxes_.Boxes().size();  // the main window may have warned at start
    // One pixel past the knob, so this press asks to flip the option; while streaming it must
    // bring a message and leave the flags as they were.
    press(ui::ScaledByDpi(20) + 1);
    const auto boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, "You can't enable or disable restreaming mode during a streaming session.");
    EXPECT_EQ(boxes.back().caption, "Kestrava");
    EXPECT_EQ(boxes.back().type, pui::MB_ICONINFORMATION);
    EXPECT_EQ(options_.flags, CAppOptions::kDefaultFlags);
    streaming_ = 0;
    press(ui::ScaledByDpi(60));
    // Only kRestream is added and the default flags stay; the second press has to restore the
    // exact value from the start.
    EXPECT_EQ(options_.flags, CAppOptions::kDefaultFlags | CAppOptions::kRestream);
    EXPECT_EQ(icon(), "IDI_RESTREAM_ON");
    press(ui::ScaledByDpi(60));
    EXPECT_EQ(options_.flags, CAppOptions::kDefaultFlags);
    EXPECT_EQ(icon(), "IDI_RESTREAM_OFF");
    EXPECT_EQ(parameterRuns, 1);
}

TEST_F(StreamsPanelTest, AddAndGearCloseThePanelAndAskTheMainWindow) {
    SetChannels({"One"});
    // Opens the panel through the button in the top bar, while the other tests call Run directly.
    OnGui([&] { kvtest::MouseClick(Main().TopBar().ChannelButton().Handle(), {10, 10}); });
    OnGui([&] { EXPECT_TRUE(pui::IsWindowVisible(Panel().Handle())); });
    OnGui([&] { kvtest::MouseClick(Panel().FindControl(ui::kStreamsAddChannel)->Handle(), {10, 10}); });
    auto* chooser = WaitForModal<ui::CDlgStreamChannel>();  // a new channel
    ASSERT_NE(chooser, nullptr);
    OnGui([&] {
        // Checked while the chooser is still running: the panel has to be gone before the dialog
        // comes up, not after it ends.
        EXPECT_FALSE(pui::IsWindowVisible(Panel().Handle()));
        Press(*chooser, 2);
    });
    kvtest::FlushGuiQueue();
    RunPanel();
    OnGui([&] { kvtest::MouseClick(Panel().Rows()[0]->Gear().Handle(), {4, 4}); });
    auto* settings = WaitForModal<ui::CDlgStreamBasic>();  // channel 0: no chooser
    ASSERT_NE(settings, nullptr);
    OnGui([&] {
        EXPECT_FALSE(pui::IsWindowVisible(Panel().Handle()));
        Press(*settings, 2);
    });
    kvtest::FlushGuiQueue();
    // Both dialogs were cancelled, so the core must still hold the one channel.
    std::lock_guard<std::mutex> guard(lock_);
    EXPECT_EQ(channels_.size(), 1u);
}

TEST_F(StreamsPanelTest, ChannelStateMessagesReachTheRecorderOrTheRow) {
    // Posts what the main window gets for a changed channel: the index in the first parameter, the
    // state in the second.
    const auto post = [&](int32_t index, int32_t state) {
        OnGui([&] { pui::PostMessage(MainHandle(), ui::WM_STREAM_STATE, static_cast<pui::WParam>(index), state); });
        kvtest::FlushGuiQueue();
    };
    // With this flag in the core's answer the message concerns the recorder, and no row of the
    // panel.
    stateFlags_ = ChannelState::kFileRecorder;
    for (const std::string message : {"disk full", ""}) {
        stateMessage_ = message;
        const size_t before = boxes_.Boxes().size();
        post(0x10000000, ChannelState::kError);
        const auto boxes = boxes_.Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        // With an empty message the box still ends with the line break after "error.".
        EXPECT_EQ(boxes.back().text, "File recorder error.\n" + message);
        EXPECT_EQ(boxes.back().caption, "Kestrava");
        EXPECT_EQ(boxes.back().type, pui::MB_ICONERROR);
    }
    // The recorder closed: its button comes back only while other channels still broadcast.
    const auto recordEnabled = [&] {
        bool enabled = false;
        OnGui([&] { enabled = pui::IsWindowEnabled(Main().CanvasPanel().RecordButton().Handle()); });
        return enabled;
    };
    state_ = ChannelState::kClosed;
    for (const uint8_t streaming : {0, 1}) {
        streaming_ = streaming;
        // Disabled before each message, so an enabled button afterwards can only come from the
        // message itself.
        OnGui([&] { pui::EnableWindow(Main().CanvasPanel().RecordButton().Handle(), false); });
        post(0x10000000, ChannelState::kClosed);
        EXPECT_EQ(recordEnabled(), streaming == 1);
    }

    stateFlags_ = 0;
    state_ = 0;
    SetChannels({"Zero", "One"});
    RunPanel();
    // Changed after the panel has read state 0. The core would now report streaming for both rows,
    // so row 0 keeping its plain icon proves that only the row named in the message asked again.
    state_ = ChannelState::kStreaming;
    post(1, ChannelState::kStreaming);
    OnGui([&] {
        EXPECT_EQ(Panel().Rows()[1]->Slider().IconName(), "IDI_SLIDER_GR");
        EXPECT_EQ(Panel().Rows()[0]->Slider().IconName(), "IDI_SLIDER_ON");
    });
    post(5, ChannelState::kStreaming);  // no such row: nothing
}

// Goes the whole way from the edit request to the stored channel; the settings dialog appears only
// after the chooser has ended with OK.
TEST_F(StreamsPanelTest, AddingACustomChannelRunsTheChooserThenTheSettingsAndAddsIt) {
    PostEdit(-1);
    auto* chooser = WaitForModal<ui::CDlgStreamChannel>();
    ASSERT_NE(chooser, nullptr);
    OnGui([&] {
        EXPECT_EQ(chooser->SelectedService(), 0);
        Press(*chooser, 268);  // "Custom"
        // The choice and OK go in one step, so the settings dialog that follows must know the
        // service is the custom one.
        Press(*chooser, 1);
    });
    auto* settings = WaitForModal<ui::CDlgStreamBasic>();
    ASSERT_NE(settings, nullptr);
    OnGui([&] {
        EXPECT_TRUE(settings->IsCustom());
        settings->SetControlText(ui::kBasicName, "Loopback");
        settings->SetControlText(ui::kBasicUrl, "rtmp://127.0.0.1:1935/live/room");
        Press(*settings, 1);
    });
    // Ending the dialog is not yet adding the channel: the main window does that after its modal
    // loop returns. lock_ is taken only afterwards.
    kvtest::FlushGuiQueue();
    std::lock_guard<std::mutex> guard(lock_);
    ASSERT_EQ(channels_.size(), 1u);
    EXPECT_EQ(channels_[0].serviceIndex, kCustomServiceIndex);
    EXPECT_EQ(channels_[0].displayName, "Loopback");
    EXPECT_EQ(channels_[0].url, "rtmp://127.0.0.1:1935/live/room");
    // No key was typed, which a custom channel allows; the empty preset is recommended mode left
    // as it was.
    EXPECT_EQ(channels_[0].streamKey, "");
    EXPECT_EQ(channels_[0].preset, "");
}

TEST_F(StreamsPanelTest, EditingSkipsTheChooserAndCancelOrAnUnknownIndexChangesNothing) {
    SetChannels({"A", "B", "C"}, 6);
    {
        std::lock_guard<std::mutex> guard(lock_);
        channels_[1].streamKey = "secret-key";
        channels_[1].url = "rtmp://ingest/app";
    }
    const size_t boxesBefore = boxes_.Boxes().size();
    // One past the last of three channels: the core refuses it, and a message comes up instead of
    // a dialog.
    PostEdit(3);
    kvtest::FlushGuiQueue();
    const auto boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, "Stream not found");
    EXPECT_EQ(boxes.back().caption, "Error");

    PostEdit(1);
    auto* settings = WaitForModal<ui::CDlgStreamBasic>();
    ASSERT_NE(settings, nullptr);
    OnGui([&] {
        std::string name, key, url;
        settings->GetControlText(ui::kBasicName, name);
        settings->GetControlText(ui::kBasicKey, key);
        settings->GetControlText(ui::kBasicUrl, url);
        // The form has to be filled from the channel that was asked for, since the other two have
        // different names and no key.
        EXPECT_EQ(name, "B");
        EXPECT_EQ(key, "secret-key");
        EXPECT_EQ(url, "rtmp://ingest/app");
        EXPECT_FALSE(settings->IsCustom());
        Press(*settings, 2);
    });
    kvtest::FlushGuiQueue();
    PostEdit(1);
    settings = WaitForModal<ui::CDlgStreamBasic>();
    ASSERT_NE(settings, nullptr);
    OnGui([&] {
        settings->SetControlText(ui::kBasicName, "Renamed");
        Press(*settings, 1);
    });
    kvtest::FlushGuiQueue();
    const auto codes = core_.Codes();
    // Two edits ran and one was cancelled, so a single store proves that the cancel wrote nothing.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kc::CMD_SET_CHANNEL), 1);
    std::lock_guard<std::mutex> guard(lock_);
    EXPECT_EQ(channels_[1].displayName, "Renamed");
    // Only the name was typed anew; the fields left alone must come through the save unchanged.
    EXPECT_EQ(channels_[1].streamKey, "secret-key");
}

// The web site address is a setting read when the main window is made: with one, the panel's
// help button and the chooser's contact label open the site's pages with xdg-open; without one,
// neither opens anything.
class SiteLinksTest : public StreamsPanelTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The address is set before the base class makes the main window, which would otherwise start
    // with the old setting.
    void SetUp() override {
        SetAddressSettings({GetParam()});
        StreamsPanelTest::SetUp();
    }
    // The reverse order: the window goes first, then the address is cleared so that it doesn't
    // reach the tests after this one.
    void TearDown() override {
        StreamsPanelTest::TearDown();
        SetAddressSettings({});
    }
};

TEST_P(SiteLinksTest, HelpAndContactLinksOpenTheSitesPagesThroughTheShell) {
    // Made before the first click, so that it records both links.
    pui::RecordingShell shell;
    RunPanel();
    OnGui([&] { kvtest::MouseClick(Panel().FindControl(8193)->Handle(), {4, 4}); });
    PostEdit(-1);
    auto* chooser = WaitForModal<ui::CDlgStreamChannel>();
    ASSERT_NE(chooser, nullptr);
    OnGui([&] {
        kvtest::MouseClick(chooser->FindControl(18)->Handle(), {10, 10});  // "Want your web site listed here?"
        Press(*chooser, 2);
    });
    kvtest::FlushGuiQueue();
    const std::string site = GetParam();
    // The help button is clicked before the contact label, and the list is compared in that order.
    // With an empty site both clicks still happen and nothing may be recorded.
    const std::vector<pui::ShellCommand> expected =
        site.empty() ? std::vector<pui::ShellCommand>{}
                     : std::vector<pui::ShellCommand>{{pui::kXdgOpen, {site + "/help/multi-streaming/"}},
                                                      {pui::kXdgOpen, {site + "/contact-us/"}}};
    EXPECT_EQ(shell.Commands(), expected);
}

// The first character of an empty string is the terminating zero, which picks the name "Empty".
INSTANTIATE_TEST_SUITE_P(Sites, SiteLinksTest, ::testing::Values("https://site.test", ""),
                         [](const auto& info) { return std::string(*info.param ? "Set" : "Empty"); });

// A channel row as it paints at 100 % and 150 % (pictures kept).
class StreamRowPictureTest : public StreamsPanelTest, public ::testing::WithParamInterface<int> {
protected:
    // Shows one channel of the given service in the panel and grabs its row. The handle is fetched
    // on the GUI thread before the picture is taken.
    QImage RowPicture(int32_t serviceIndex) {
        SetChannels({"Main"}, serviceIndex);
        RunPanel();
        pui::WindowHandle row = pui::kNoWindow;
        OnGui([&] { row = Panel().Rows()[0]->Handle(); });
        return kvtest::GrabWindow(row);
    }

private:
    // A member, so the scale is in force before SetUp makes the windows and is given back only
    // after TearDown.
    kvtest::DpiOverride dpi_{GetParam()};
};

// "RESOLUTION 1280x720   FPS 30": a label and its value apart by more than the letters of a
// word, the two pairs further apart still; the pieces touched ("RESOLUTION1280x720FPS30").
TEST_P(StreamRowPictureTest, ResolutionLineLabelsAndValuesStandApart) {
    const QImage picture = RowPicture(8);
    // Kept before the checks, so the picture is there to look at when one of them fails.
    kvtest::KeepPng(picture, "stream_row_" + std::to_string(GetParam()));
    ASSERT_FALSE(picture.isNull());
    // The resolution line takes the part of the row from 52 design units down to its lower edge.
    const int top = ui::ScaledByDpi(52);
    const pui::Rect line{0, top, picture.width(), picture.height() - top};
    // The lower right corner serves as the background colour, so that pixel has to stay free of
    // text.
    const uint32_t background = kvtest::PixelRgb(picture, picture.width() - 1, picture.height() - 1);
    // The letters of a word lie at most int(3 s) blank columns apart (wide letters of the 12-unit
    // font, such as "O" and "N", leave three at 100 %).
    const auto words = kvtest::InkColumnRuns(picture, line, background, ui::ScaledByDpi(3));
    // Stops here on another count, because the gaps below index the four words.
    ASSERT_EQ(words.size(), 4u) << "RESOLUTION, the size, FPS and the rate as four words";
    // Blank columns between word k and the next: with one ending at column 20 and the next
    // starting at 26, the gap is 26 - 20 - 1 = 5.
    const auto gap = [&](size_t k) { return words[k + 1].first - words[k].last - 1; };
    EXPECT_GE(gap(0), ui::ScaledByDpi(5)) << "RESOLUTION to its value";
    EXPECT_GE(gap(2), ui::ScaledByDpi(5)) << "FPS to its value";
    // The gap between the pairs has to reach 12 design units, against 5 within a pair, so that
    // each value reads as part of its own label.
    EXPECT_GE(gap(1), ui::ScaledByDpi(12)) << "between the pairs";
}

// The row draws the service's icon into a square: the catalogue's icons are square at every
// scale, so a tile's text keeps its shape (the "Custom" tile was 120 x 32, squeezed to 24 x 24).
TEST_P(StreamRowPictureTest, ServiceIconsAreSquareLikeTheBoxTheyAreDrawnInto) {
    const QImage picture = RowPicture(8);
    kvtest::KeepPng(picture, "stream_row_custom_" + std::to_string(GetParam()));
    OnGui([&] { EXPECT_EQ(Panel().Rows()[0]->ServiceIcon(), "IDI_STREAM_CUSTOM"); });
    // Goes through the whole catalogue and not just the icon in the row, since each service's icon
    // is drawn into the same square.
    for (int32_t index = 0; index < kServiceCount; ++index) {
        const std::string icon = FindServiceInfo(index)->iconName;
        OnGui([&] {
            const QImage* image = view_.Theme().GetImage(icon);
            // Leaves only this block, so the loop goes on and a missing icon doesn't hide the ones
            // after it.
            ASSERT_NE(image, nullptr) << icon;
            EXPECT_EQ(image->width(), image->height()) << icon;
            // 32 pixels at 100 % and 32 * 150 / 100 = 48 at 150 %.
            EXPECT_EQ(image->width(), 32 * GetParam() / 100) << icon;
        });
    }
}

// Adds the scale to the test name, as in ".../150", so a failure shows at which size it happened.
INSTANTIATE_TEST_SUITE_P(Scales, StreamRowPictureTest, ::testing::ValuesIn(kvtest::kTestedDpiScales),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
