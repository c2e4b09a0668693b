// The stream control and events end to end with the real broadcaster: three channels (two active,
// one inactive) to two loopback RTMP listeners, a main window that hands every engine event back
// as ACTION_STREAM_EVENT, one listener lost and retried, and everything stopped at the end; going
// live while recording, and recordings started again soon after the last one stopped, read back
// with ffprobe.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "broadcast/preset_store.h"
#include "platform/sys/thread.h"
#include "project/audio_routes.h"
#include "tests/broadcast/media_fixtures.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/tools/wait_for.h"

using namespace kestrava;

namespace {

constexpr int32_t kWidth = 320, kHeight = 180;

struct StreamNetFixture : kvtest::AppFixture {
    StreamNetFixture() {
        view.SetActionHandler(nullptr, nullptr);
        view.SetCommandHandler(nullptr, nullptr);
        app.reset();
        // The streamer paces on the real clock; the application's own clock stays the fixture's.
        app = std::make_unique<CKestrava>(appView, kvtest::RealClockStreamerServices(), clock);
        view.SetActionHandler(&CApp::OnAction, app.get());
        view.SetCommandHandler(&CApp::OnCommand, app.get());
        Canvas().setSize({kWidth, kHeight});
        GetAudioRoutes().Start(platform::sys::SystemClock::Instance().Ns());

        StreamPreset preset;
        {
            CAutoLock lock(StreamPresetLock());
            preset = GetStreamPresets().front();
        }
        preset.sid = "stream-net-test";
        preset.width = kWidth;
        preset.height = kHeight;
        preset.frameRate = 30.0f;
        AddStreamPreset(preset);
        Project().channels.resize(3);
        for (auto& channel : Project().channels) channel.preset = preset.sid;
        Project().channels[1].active = 0;
        Project().channels[1].url = "rtmp://127.0.0.1:1/app";
    }
    ~StreamNetFixture() override {
        feeder.StopAndJoin(2000);
        GetAudioRoutes().Stop();
    }

    void Listen(size_t channel, kvtest::ChildProcess& listener, int port = 0) {
        ports[channel] = kvtest::StartRtmpListener(listener, folder.File("c" + std::to_string(channel) + ".flv"), port);
        ASSERT_NE(ports[channel], 0);
        Project().channels[channel].url = "rtmp://127.0.0.1:" + std::to_string(ports[channel]) + "/app";
        Project().channels[channel].streamKey = "key";
    }

    // Frames at 30 per second through the canvas thread's hand-off, blocks through the mixers' route.
    void StartFeeding() {
        feeder.Start("Test feeder", [this](const platform::sys::StopToken& stop) {
            int frames = 0;
            int64_t samples = 0;
            while (!stop.SleepFor(33)) {
                const auto frame = kvtest::MakeFrame(kWidth, kHeight, frames++);
                vcapture::FrameReadyInfo info{1, frame.data(), 3, 3 * kWidth * kHeight, 3 * kWidth, kWidth, kHeight};
                app->Handoff().OnFrame(info);
                const auto block = kvtest::MakeSineBlock(samples, 1470, 1000.0, 44100);
                samples += 1470;
                if (auto broadcaster = GetAudioRoutes().Broadcaster())
                    broadcaster->PushAudio(block.data(), static_cast<uint32_t>(block.size()), GetAudioRoutes().TimeMs());
            }
        });
    }

    // The UI thread's share: engine events go back to the core, everything else is kept.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        return kvtest::WaitUntil([&] {
            if (done()) return true;
            for (auto& posted : appView.Take()) {
                if (posted.message == ui::WM_STREAM_EVENT) {
                    const auto* event = static_cast<StreamEventMessage*>(posted.payload->Get());
                    if (event->state == kOutputOpened) openedIds.insert(event->outputId);
                    Action(ACTION_STREAM_EVENT, posted.payload->Get());
                } else {
                    seen.emplace_back(posted.message, posted.wParam, posted.message == ui::WM_STREAM_ERROR_TEXT ? 0 : posted.lParam);
                }
            }
            return false;
        }, std::chrono::milliseconds(timeoutMs));
    }
    bool Seen(uint32_t message, uintptr_t wParam, intptr_t lParam, size_t from = 0) const {
        return std::find(seen.begin() + static_cast<std::ptrdiff_t>(std::min(from, seen.size())), seen.end(),
                         std::make_tuple(message, wParam, lParam)) != seen.end();
    }
    bool SeenAfter(size_t from, uint32_t message, uintptr_t wParam, intptr_t lParam) { return Seen(message, wParam, lParam, from); }
    // Lets the given time pass while the UI thread's share goes on.
    void PumpFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }
    void Record(int32_t flag) { ASSERT_EQ(Command(CMD_SET_RECORDING, &flag), 1); }
    bool Recording() { return Command(CMD_IS_RECORDING, nullptr) != 0; }
    // The recordings in the folder, oldest first (their names are their start times).
    std::vector<std::string> Recordings() {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(app->GetRecordingFolder()))
            if (entry.path().extension() == ".mp4") files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    void Deactivate(int32_t channel) {
        ChannelQuery query;
        query.index = channel;
        query.channel = Project().channels[static_cast<size_t>(channel)];
        query.channel.active = 0;
        ASSERT_EQ(Command(CMD_SET_CHANNEL, &query), 1);
    }

    kvtest::ScratchFolder folder;
    int ports[3] = {};
    platform::sys::Thread feeder;
    std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> seen;
    std::set<int32_t> openedIds;
};

TEST_F(StreamNetFixture, ChannelsStreamFailRetryAndEndByChannelIndex) {
    kvtest::ChildProcess first, second, firstAgain;
    Listen(0, first);
    Listen(2, second);
    StartFeeding();

    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Seen(ui::WM_STREAM_STATE, 0, 2) && Seen(ui::WM_STREAM_STATE, 2, 2); }));
    EXPECT_FALSE(Seen(ui::WM_STREAM_STATE, 1, 1));  // the inactive channel was added, not started
    EXPECT_EQ(Project().channels[1].streamIndex, 1);
    EXPECT_EQ(openedIds.size(), 2u);
    ChannelState inactive;
    inactive.index = 1;
    Command(CMD_GET_CHANNEL_STATE, &inactive);
    EXPECT_EQ(inactive.state, ChannelState::kClosed);

    // The first listener goes away: error, then a retry is asked for.
    const size_t lost = seen.size();
    first.Kill();
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(lost, ui::WM_STREAM_RETRY, 0, 8); }));
    EXPECT_TRUE(SeenAfter(lost, ui::WM_STREAM_STATE, 0, 7));

    // Back again: the retry's command streams it under a new id.
    Listen(0, firstAgain, ports[0]);
    int32_t channel = 0;
    const size_t retried = seen.size();
    EXPECT_EQ(Command(CMD_STOP_CHANNEL, &channel), 1);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(retried, ui::WM_STREAM_STATE, 0, 2); }));
    EXPECT_EQ(openedIds.size(), 3u);
    for (intptr_t state : {5, 6, 7}) EXPECT_FALSE(Seen(ui::WM_STREAM_STATE, 2, state)) << state;
    ChannelState other;
    other.index = 2;
    Command(CMD_GET_CHANNEL_STATE, &other);
    EXPECT_EQ(other.state, ChannelState::kStreaming);

    // Everything stops: the broadcaster is deleted and every channel loses its stream.
    const size_t stopping = seen.size();
    Deactivate(0);
    Deactivate(2);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(stopping, ui::WM_STREAMER_DESTROYED, 0, 0); }));
    EXPECT_TRUE(SeenAfter(stopping, ui::WM_STREAMS_ENDED, 0, 0));
    for (const auto& channel : Project().channels) EXPECT_EQ(channel.streamIndex, -1);
    EXPECT_FALSE(app->IsStreaming());
    EXPECT_FALSE(GetAudioRoutes().Broadcaster());
}

}  // namespace

namespace {

// How much longer a file's pictures last than its sound (negative: shorter), in seconds; the
// file must hold both, with at least `atLeast` seconds of sound.
double VideoLead(const std::string& file, double atLeast) {
    const kvtest::ProbedFile probed = kvtest::Probe(file);
    const kvtest::ProbedStream* video = probed.Find("video");
    const kvtest::ProbedStream* audio = probed.Find("audio");
    EXPECT_TRUE(probed.readable && video && audio) << file;
    if (!video || !audio) return 0.0;
    EXPECT_GE(audio->duration, atLeast) << file;
    return video->duration - audio->duration;
}

// Record, go live, stop the channels, go live again, stop the recording: the channels join the
// recording's broadcaster both times, the recording runs on undisturbed, and the button's end
// message comes only when the broadcaster itself ends.
TEST_F(StreamNetFixture, GoingLiveWhileRecordingJoinsTheRecordingAndAgainAfterTheChannelsStopped) {
    kvtest::ChildProcess first, second;
    const int port = kvtest::StartRtmpListener(first, folder.File("first.flv"));
    ASSERT_NE(port, 0);
    Project().channels[0].url = "rtmp://127.0.0.1:" + std::to_string(port) + "/app";
    Project().channels[0].streamKey = "key";
    Project().channels[2].active = 0;
    Project().channels[2].url = "rtmp://127.0.0.1:1/app";
    StartFeeding();

    Record(1);
    ASSERT_TRUE(PumpUntil([&] { return Seen(ui::WM_STREAM_STATE, bcast::kRecorderIndex, 2); }));
    PumpFor(std::chrono::milliseconds(1000));

    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Seen(ui::WM_STREAM_STATE, 0, 2); })) << kvtest::LogText();
    PumpFor(std::chrono::milliseconds(4000));
    size_t mark = seen.size();
    Action(ACTION_STOP_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAMS_ENDED, 0, 0); }));
    EXPECT_FALSE(SeenAfter(mark, ui::WM_STREAMER_DESTROYED, 0, 0));
    EXPECT_TRUE(Recording());
    EXPECT_GE(first.Wait(30000), 0);  // the listener ends with the stream

    ASSERT_NE(kvtest::StartRtmpListener(second, folder.File("second.flv"), port), 0);
    mark = seen.size();
    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, 0, 2); })) << kvtest::LogText();
    PumpFor(std::chrono::milliseconds(4000));
    mark = seen.size();
    Record(0);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, bcast::kRecorderIndex, 6); }));
    EXPECT_FALSE(SeenAfter(mark, ui::WM_STREAMS_ENDED, 0, 0));
    EXPECT_TRUE(app->IsStreaming());
    Action(ACTION_STOP_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAMER_DESTROYED, 0, 0); }));
    EXPECT_GE(second.Wait(30000), 0);

    const std::vector<std::string> recordings = Recordings();
    ASSERT_EQ(recordings.size(), 1u);
    // Undisturbed by the channels joining: its pictures never run ahead of its sound.
    EXPECT_LE(VideoLead(recordings[0], 8.0), 0.1);
    for (const char* name : {"first.flv", "second.flv"}) {
        const kvtest::ProbedFile probed = kvtest::Probe(folder.File(name));
        ASSERT_TRUE(probed.readable) << name;
        ASSERT_NE(probed.Find("video"), nullptr) << name;
        ASSERT_NE(probed.Find("audio"), nullptr) << name;
        EXPECT_GT(probed.duration, 1.0) << name;
    }
}

// A recording started soon after the previous one stopped has its own pacing, as the first had:
// its pictures do not catch up on the last one's sound clock (at twice the pace, repeating
// pictures), so pictures and sound stand to each other as in the first file.
TEST_F(StreamNetFixture, ARecordingStartedSoonAfterTheLastOneStoppedKeepsPicturesAndSoundTogether) {
    StartFeeding();
    for (const int gapMs : {500, 1000, 2000}) {
        for (int take = 0; take < 2; ++take) {
            size_t mark = seen.size();
            Record(1);
            ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, bcast::kRecorderIndex, 2); }))
                << "gap " << gapMs;
            PumpFor(std::chrono::milliseconds(4000));
            Record(0);
            if (take == 0) PumpFor(std::chrono::milliseconds(gapMs));
        }
        ASSERT_TRUE(PumpUntil([&] { return !Recording() && !GetAudioRoutes().Broadcaster(); })) << "gap " << gapMs;
    }
    const std::vector<std::string> recordings = Recordings();
    ASSERT_EQ(recordings.size(), 6u);
    for (size_t pair = 0; pair < recordings.size(); pair += 2) {
        const double first = VideoLead(recordings[pair], 3.5);
        const double again = VideoLead(recordings[pair + 1], 3.5);
        EXPECT_LE(again, 0.1) << recordings[pair + 1];
        EXPECT_NEAR(again, first, 0.2) << recordings[pair + 1];
    }
}

}  // namespace
