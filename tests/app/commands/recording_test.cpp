// Recording through commands 56 and 57 and stop-all through action 16, against a recording
// broadcaster: the recorder's settings, the encoder choice, Ctrl, and the restart-pending walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/recording_settings.h"
#include "app_fixture.h"
#include "base/app_folders.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/recording_shell.h"
#include "platform/ui/shell.h"

using namespace kestrava;
namespace fs = std::filesystem;

namespace {

// Checks how a recording is set up, started and stopped. The settings and the encoder choice are
// tested as plain functions; the rest goes through commands and an action on a fixture whose
// broadcaster keeps what it is asked to do. Tests read its recorderStarts and calls, and set its
// recording flag and stream states by hand to create a situation. Options turns a dictionary into
// pairs in index order, so comparing them checks the order as well as the values.
std::vector<std::pair<std::string, std::string>> Options(const CStrDict& options) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < options.Count(); ++i) pairs.emplace_back(options.At(i).key, options.At(i).value);
    return pairs;
}

TEST(RecordingSettings, TheRecorderTakesTheCanvasAt30FpsWithTheSevenVideoOptionsInOrder) {
    const StreamSettings settings = RecordingSettings("/rec/20260101120000.mp4", 1920, 1080, "libx264", "libfdk_aac");
    EXPECT_EQ(settings.url, "/rec/20260101120000.mp4");
    EXPECT_EQ(settings.formatName.value_or(""), "");
    EXPECT_EQ(std::make_pair(settings.format.width, settings.format.height), std::make_pair(int64_t{1920}, int64_t{1080}));
    // The pair itself is compared, not the ratio: 3000/100 is 30 fps, but 30/1 would fail here.
    EXPECT_EQ(std::make_pair(settings.format.frameRateNum, settings.format.frameRateDen),
              std::make_pair(int64_t{3000}, int64_t{100}));
    EXPECT_EQ(settings.format.channels, 2);
    EXPECT_EQ(settings.format.bitsPerSample, 16);
    EXPECT_EQ(settings.format.sampleRate, 44100);
    EXPECT_EQ(settings.videoCodec, "libx264");
    // Equal target, minimum and maximum rates ask for a constant bit rate, and the 4000K buffer
    // holds two seconds of it.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"b", "2000K"},      {"minrate", "2000K"}, {"maxrate", "2000K"},     {"bufsize", "4000K"},
        {"profile", "high"}, {"preset", "fast"},   {"tune", "zerolatency"},
    };
    EXPECT_EQ(Options(settings.videoOptions), expected);
    EXPECT_EQ(settings.audioCodec, "libfdk_aac");
    EXPECT_EQ(settings.audioOptions.Count(), 0u);
}

TEST(RecordingSettings, OnlyAnAvailableQuickSyncOrAmfEncoderAfterTheFirstReplacesX264) {
    const auto schema = [](const char* name, bool available) {
        EncoderInfo info;
        info.codecName = name;
        info.available = available;
        return info;
    };
    struct Case {
        std::vector<EncoderInfo> schemas;
        const char* chosen;
    };
    // The rows pin a walk that starts at the second schema and takes the first available h264_qsv
    // or h264_amf. List order decides between the two, an unavailable one is skipped, and
    // h264_nvenc is passed over even when available.
    const Case cases[] = {
        {{}, "libx264"},
        {{schema("h264_qsv", true)}, "libx264"},  // the first schema is never chosen
        {{schema("libx264", true), schema("h264_nvenc", true)}, "libx264"},
        {{schema("libx264", true), schema("h264_nvenc", true), schema("h264_qsv", true)}, "h264_qsv"},
        {{schema("libx264", true), schema("h264_qsv", false), schema("h264_amf", true)}, "h264_amf"},
        {{schema("libx264", true), schema("h264_amf", true), schema("h264_qsv", true)}, "h264_amf"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordingVideoEncoder(c.schemas), c.chosen) << c.schemas.size();
}

// A base listed ahead of AppFixture is built before it, so held exists by the time AppFixture
// receives services that read it. A plain member would be initialised only afterwards.
struct ControlKey {
    bool held = false;
};

struct RecordingFixture : ControlKey, kvtest::AppFixture {
    RecordingFixture() : AppFixture(Services()) {
        // The deleter does nothing because the fixture owns the streamer as a member; the shared
        // pointer only lends it to the app.
        app->AttachStreamer(std::shared_ptr<bcast::IStreamer>(&streamer, [](bcast::IStreamer*) {}));
    }
    // Members are destroyed before the AppFixture base, so the app has to let go of the streamer
    // here or it would keep a pointer to a destroyed object.
    ~RecordingFixture() override { app->AttachStreamer(nullptr); }

    kestrava::AppServices Services() {
        kestrava::AppServices services;
        // The flag is read at each call, so a test can press or release Ctrl after the app has
        // been built.
        services.isControlHeld = [this] { return held; };
        return services;
    }
    // The command answers 1 whether it starts, stops, opens the folder or has nothing to do, so
    // tests must look at the streamer for the effect.
    void Record(int32_t flag) { EXPECT_EQ(Command(CMD_SET_RECORDING, &flag), 1); }
    bool Recording() { return Command(CMD_IS_RECORDING, nullptr) != 0; }

    kvtest::RecordingStreamer streamer;
};

TEST_F(RecordingFixture, StartRecordsTheCanvasIntoTheRecordingFolderOnceUntilStopped) {
    Canvas().setSize({1920, 1080});
    const fs::path folder = home.Root() / "recordings";
    app->Options().ValueRef("rec_path") = folder.string();
    EXPECT_FALSE(Recording());
    Record(1);
    ASSERT_EQ(streamer.recorderStarts.size(), 1u);
    const StreamSettings& settings = streamer.recorderStarts[0];
    EXPECT_EQ(std::make_pair(settings.format.width, settings.format.height), std::make_pair(int64_t{1920}, int64_t{1080}));
    const fs::path path = settings.url.value_or("");
    EXPECT_EQ(path.parent_path(), folder);
    // Fourteen digits fit a date and time such as 20260101120000, and regex_match has to cover the
    // whole name.
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(\d{14}\.mp4)"))) << path;
    EXPECT_TRUE(fs::is_directory(folder));  // made for the recorder's file
    EXPECT_TRUE(Recording());

    Record(1);  // already recording
    EXPECT_EQ(streamer.recorderStarts.size(), 1u);
    Record(0);
    EXPECT_EQ(streamer.calls, std::vector<std::string>{"stop recorder"});
    EXPECT_FALSE(Recording());
    Record(0);  // not recording: nothing more
    EXPECT_EQ(streamer.calls.size(), 1u);
    EXPECT_FALSE(Project().changed);
}

TEST_F(RecordingFixture, WithControlHeldTheFolderOpensAndNothingStartsOrStops) {
    platform::ui::RecordingShell shell;
    held = true;
    Record(1);
    EXPECT_TRUE(streamer.recorderStarts.empty());
    // Set by hand so that there is something to stop; otherwise the empty call list below would
    // prove nothing.
    streamer.recording = true;
    Record(0);
    EXPECT_TRUE(streamer.calls.empty());
    // No rec_path is set in this test, so the default folder is expected, once for each of the two
    // requests.
    const platform::ui::ShellCommand open{platform::ui::kXdgOpen, {DefaultRecordingFolder()}};
    EXPECT_EQ(shell.Commands(), (std::vector<platform::ui::ShellCommand>{open, open}));
}

TEST_F(RecordingFixture, StopAllClosesTheStreamWaitingToRestartAndShowsItsChannelClosed) {
    Project().channels.resize(3);
    // Channel and stream numbers are crossed on purpose. Stream 1 is the one waiting to restart
    // and it belongs to channel 2, so mixing up the two numbers would show in wParam.
    Project().channels[0].streamIndex = 2;
    Project().channels[1].streamIndex = 0;
    Project().channels[2].streamIndex = 1;
    streamer.states = {kStreamLive, kStreamRestartPending, kStreamError};
    EXPECT_EQ(Action(ACTION_STOP_STREAMS, nullptr), 0);
    // Only the waiting stream gets a state call, and it comes before the stop; the live and failed
    // streams are left to "stop all".
    EXPECT_EQ(streamer.calls, (std::vector<std::string>{"state 1 5", "stop all"}));
    const auto posted = appView.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, ui::WM_STREAM_STATE);
    EXPECT_EQ(posted[0].wParam, 2u);  // the channel of stream 1
    EXPECT_EQ(posted[0].lParam, ChannelState::kClosed);

    app->AttachStreamer(nullptr);  // without a broadcaster nothing happens
    EXPECT_EQ(Action(ACTION_STOP_STREAMS, nullptr), 0);
    EXPECT_TRUE(appView.Take().empty());
}

}  // namespace
