// The program's core and user interface together, run as the program runs them (this test is its
// first thread), with a Custom channel added through the service chooser and the channel settings
// to an RTMP listener on 127.0.0.1: GO LIVE on the canvas panel turns the channel's row green
// while the listener receives pictures and sound, and a second press ends the stream and the row
// returns. The picture of the live row is kept with the test output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/registry.h"
#include "broadcast/service_catalogue.h"
#include "main/view_front.h"
#include "platform/sys/thread.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/main/program_in_process.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/wait_for.h"
#include "video/sources/source_kinds.h"
#include "view/dialogs/dlg_stream_basic.h"
#include "view/dialogs/dlg_stream_channel.h"
#include "view/dialogs/dlg_streams.h"
#include "view/mainwindow/app_wnd.h"
#include "view/view.h"

namespace {

using kvtest::CountNear;

namespace fs = std::filesystem;
namespace pui = platform::ui;
using kvtest::OnGui;
using namespace std::chrono_literals;

constexpr uint32_t kLiveLight = 0x18C8A0;  // the green light of a streaming row's switch
constexpr char kKey[] = "Key-e2e-4711";

using kvtest::LogText;


class GoLive : public kvtest::ProgramInProcess {
protected:
    ui::CDlgStreams& Channels() { return static_cast<ui::CDlgStreams&>(*Main().TopBar().ChannelList()); }

    static void Press(ui::CDialog& dialog, int id) {
        ui::SendCommand(dialog.Handle(), static_cast<uint32_t>(id), 0, pui::kNoWindow);
    }

    // "Add channel" in the channel list, the Custom service, then its name, address and key.
    void AddCustomChannel(const std::string& url, const std::string& key) {
        OnGui([&] { kvtest::MouseClick(Main().TopBar().ChannelButton().Handle(), {10, 10}); });
        OnGui([&] { kvtest::MouseClick(Channels().FindControl(ui::kStreamsAddChannel)->Handle(), {10, 10}); });
        auto* chooser = WaitForModal<ui::CDlgStreamChannel>();
        ASSERT_NE(chooser, nullptr);
        OnGui([&] {
            Press(*chooser, ui::kFirstServiceTile + kCustomServiceIndex);
            Press(*chooser, 1);
        });
        auto* settings = WaitForModal<ui::CDlgStreamBasic>();
        ASSERT_NE(settings, nullptr);
        OnGui([&] {
            ASSERT_TRUE(settings->IsCustom());
            settings->SetControlText(ui::kBasicName, "Loopback");
            settings->SetControlText(ui::kBasicUrl, url);
            settings->SetControlText(ui::kBasicKey, key);
            Press(*settings, 1);
        });
        kvtest::FlushGuiQueue();
    }

    void ShowChannels() {
        bool shown = false;
        OnGui([&] { shown = Channels().Handle() && pui::IsWindowVisible(Channels().Handle()); });
        if (!shown) OnGui([&] { kvtest::MouseClick(Main().TopBar().ChannelButton().Handle(), {10, 10}); });
    }
    std::string FirstRowSlider() {
        std::string icon;
        OnGui([&] {
            if (!Channels().Rows().empty()) icon = Channels().Rows()[0]->Slider().IconName();
        });
        return icon;
    }
    // Green pixels of the first row's switch in a picture of the main window.
    int LiveLightPixels(const QImage& mainWindow) {
        pui::Rect slider;
        OnGui([&] {
            const auto handle = Channels().Rows()[0]->Slider().Handle();
            const auto origin = pui::ClientToScreen(handle, {0, 0}).value_or(pui::Point{});
            const auto bounds = pui::GetWindowBounds(handle).value_or(pui::Rect{});
            slider = {origin.x - MainArea().x, origin.y - MainArea().y, bounds.width, bounds.height};
        });
        return CountNear(mainWindow.copy(slider.x, slider.y, slider.width, slider.height), kLiveLight);
    }
    pui::Rect MainArea() { return pui::GetWindowBounds(uiView_.GetMainWindowHandle()).value_or(pui::Rect{}); }
    // The main window as the X server shows it, grabbed until the first row's light is as asked.
    QImage GrabMainWindow(bool lit) {
        pui::Rect area;
        OnGui([&] { area = MainArea(); });
        return kvtest::GrabScreenWhen(area, [&](const QImage& picture) { return (LiveLightPixels(picture) > 4) == lit; });
    }
    int64_t StreamTime() {
        int64_t seconds = 0;
        OnGui([&] { uiView_.DoCommand(kestrava::CMD_GET_STREAM_TIME, &seconds); });
        return seconds;
    }
    std::string GoLiveIcon() {
        std::string icon;
        OnGui([&] { icon = Main().CanvasPanel().GoLiveButton().IconName(); });
        return icon;
    }
    void PressGoLive() {
        OnGui([&] { kvtest::MouseClick(Main().CanvasPanel().GoLiveButton().Handle(), {10, 10}); });
    }

};

TEST_F(GoLive, CustomChannelGoesLiveFromTheCanvasPanelAndItsRowTurnsGreenUntilStopped) {
    kvtest::ScratchFolder folder;
    kvtest::ChildProcess listener;
    const std::string received = folder.File("live.flv");
    const int port = kvtest::StartRtmpListener(listener, received);
    ASSERT_NE(port, 0);
    AddCustomChannel("rtmp://127.0.0.1:" + std::to_string(port) + "/app", kKey);
    ShowChannels();
    ASSERT_EQ(FirstRowSlider(), "IDI_SLIDER_ON");

    PressGoLive();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return FirstRowSlider() == "IDI_SLIDER_GR"; }, 60s)) << FirstRowSlider();
    // Three seconds of broadcast time, as the canvas panel counts it.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return StreamTime() >= 3; }, 60s)) << LogText();
    ShowChannels();
    const QImage live = GrabMainWindow(true);
    kvtest::KeepPng(live, "channel_live");
    EXPECT_GT(LiveLightPixels(live), 4);

    PressGoLive();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return FirstRowSlider() == "IDI_SLIDER_ON"; }, 60s)) << FirstRowSlider();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return GoLiveIcon() == "IDI_GO_LIVE"; }, 60s)) << GoLiveIcon();  // all streams ended
    ShowChannels();
    const QImage ended = GrabMainWindow(false);
    kvtest::KeepPng(ended, "channel_ended");
    EXPECT_EQ(LiveLightPixels(ended), 0);
    EXPECT_GE(listener.Wait(30000), 0);  // the listener ends with the stream
    // The key went out in the address only: the log shows it masked, and no box shows it.
    EXPECT_EQ(LogText().find(kKey), std::string::npos);
    EXPECT_NE(LogText().find("/app/****"), std::string::npos);
    for (const auto& box : boxes_.Boxes()) EXPECT_EQ(box.text.find(kKey), std::string::npos) << box.text;

    const kvtest::ProbedFile probed = kvtest::Probe(received);
    ASSERT_TRUE(probed.readable);
    const kvtest::ProbedStream* video = probed.Find("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_GT(video->width, 0);
    const kvtest::ProbedStream* audio = probed.Find("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->sampleRate, 44100);
    EXPECT_GT(probed.duration, 2.0);
}

}  // namespace
