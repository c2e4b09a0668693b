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

// Two channels live, stopped one after the other by each way a channel stops (its stop command,
// its deactivation, its state set to closed), in both orders: the broadcaster ends with the last
// one and the user interface is told, never before; going live again then streams both.
TEST_F(StreamNetFixture, TheBroadcasterEndsWithItsLastChannelHoweverAndInWhateverOrderTheyStop) {
    Project().channels.resize(2);
    StartFeeding();
    const auto stop = [&](int how, int32_t channel) {
        if (how == 0) {
            EXPECT_EQ(Command(CMD_STOP_CHANNEL, &channel), 1);
        } else if (how == 1) {
            Deactivate(channel);
        } else {
            ChannelStateChange change;
            change.index = channel;
            change.state = ChannelState::kClosed;
            EXPECT_EQ(Command(CMD_SET_CHANNEL_STATE, &change), 1);
        }
    };
    const auto goLive = [&](kvtest::ChildProcess (&listeners)[2]) {
        for (size_t c = 0; c < 2; ++c) {
            Listen(c, listeners[c]);
            Project().channels[c].active = 1;
        }
        const size_t mark = seen.size();
        Action(ACTION_START_STREAMS, nullptr);
        return PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, 0, 2) && SeenAfter(mark, ui::WM_STREAM_STATE, 1, 2); });
    };
    for (int how = 0; how < 3; ++how) {
        for (const int32_t first : {0, 1}) {
            SCOPED_TRACE("stopped by " + std::to_string(how) + ", channel " + std::to_string(first) + " first");
            kvtest::ChildProcess listeners[2];
            ASSERT_TRUE(goLive(listeners)) << kvtest::LogText();
            size_t mark = seen.size();
            stop(how, first);
            PumpFor(std::chrono::milliseconds(1000));
            EXPECT_FALSE(SeenAfter(mark, ui::WM_STREAMER_DESTROYED, 0, 0));
            EXPECT_TRUE(app->IsStreaming());
            ChannelState other;
            other.index = 1 - first;
            Command(CMD_GET_CHANNEL_STATE, &other);
            EXPECT_EQ(other.state, ChannelState::kStreaming);
            // The stopped channel's stream really ended: its listener got the whole stream.
            EXPECT_GE(listeners[first].Wait(10000), 0);

            mark = seen.size();
            stop(how, 1 - first);
            ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAMER_DESTROYED, 0, 0); }, 10000));
            EXPECT_TRUE(SeenAfter(mark, ui::WM_STREAMS_ENDED, 0, 0));
            EXPECT_FALSE(app->IsStreaming());
            EXPECT_FALSE(GetAudioRoutes().Broadcaster());
            EXPECT_GE(listeners[1 - first].Wait(10000), 0);
        }
    }
    kvtest::ChildProcess listeners[2];
    ASSERT_TRUE(goLive(listeners));
    Action(ACTION_STOP_STREAMS, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !app->IsStreaming() && !GetAudioRoutes().Broadcaster(); }));
}

// Going live where no channel can connect must not look live: once every channel of the
// broadcast has failed, one box names each with the reason; while one channel streams, a
// failing other shows only in its own row. The reason is in the channel's state for its row
// and the mini window too.
TEST_F(StreamNetFixture, ABroadcastThatReachesNoChannelSaysSoInOneBoxNamingEachChannelAndItsReason) {
    Project().channels.resize(2);
    Project().channels[0].displayName = "Main";
    Project().channels[1].displayName = "Backup";
    const int refused = kvtest::FreeTcpPort();
    const std::string refusedUrl = "rtmp://127.0.0.1:" + std::to_string(refused) + "/app";
    const std::string reason = "connection refused by 127.0.0.1:" + std::to_string(refused);
    StartFeeding();
    const auto failureBoxes = [&] {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            if (box.text.rfind("Not live", 0) == 0) texts.push_back(box.text);
        return texts;
    };

    // One channel live, one refused: no box.
    kvtest::ChildProcess listener;
    Listen(0, listener);
    Project().channels[1].url = refusedUrl;
    Project().channels[1].active = 1;
    size_t mark = seen.size();
    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, 0, 2) && SeenAfter(mark, ui::WM_STREAM_RETRY, 1, 8); }));
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(failureBoxes().empty());
    ChannelState backup;
    backup.index = 1;
    Command(CMD_GET_CHANNEL_STATE, &backup);
    EXPECT_NE(backup.message.find(reason), std::string::npos) << backup.message;
    mark = seen.size();
    Action(ACTION_STOP_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAMER_DESTROYED, 0, 0); }));

    // Both refused: one box within a few seconds, naming both.
    Project().channels[0].url = refusedUrl;
    const auto start = std::chrono::steady_clock::now();
    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !failureBoxes().empty(); }, 10000)) << kvtest::LogText();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const std::string text = failureBoxes().front();
    for (const char* name : {"Main: ", "Backup: "}) {
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text.find(reason, at), std::string::npos) << text;
    }
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(failureBoxes().size(), 1u);
    Action(ACTION_STOP_STREAMS, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !GetAudioRoutes().Broadcaster(); }));
}

// A disk that fills under a recording while a channel is live: the recorder's error names the
// folder and the full disk (the main window's box shows it), the recorder ends and reads as
// closed (the record button goes back to idle), and the broadcast goes on.
TEST_F(StreamNetFixture, ADiskThatFillsEndsTheRecordingWithItsReasonAndTheBroadcastGoesOn) {
    kvtest::SmallDisk disk(64 * 1024);  // a few seconds of this test's simple pictures
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small disk here";
    app->Options().ValueRef("rec_path") = disk.Path().string();
    Project().channels.resize(1);
    kvtest::ChildProcess listener;
    Listen(0, listener);
    StartFeeding();
    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Seen(ui::WM_STREAM_STATE, 0, 2); }));
    size_t mark = seen.size();
    Record(1);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, bcast::kRecorderIndex, 7); }, 60000));
    ChannelState recorder;
    recorder.index = bcast::kRecorderIndex;
    Command(CMD_GET_CHANNEL_STATE, &recorder);
    EXPECT_TRUE(recorder.flags & ChannelState::kFileRecorder);
    EXPECT_NE(recorder.message.find("the disk holding " + disk.Path().string() + " is full"), std::string::npos)
        << recorder.message;
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, bcast::kRecorderIndex, 6); }));
    Command(CMD_GET_CHANNEL_STATE, &recorder);
    EXPECT_EQ(recorder.state, ChannelState::kClosed);
    EXPECT_FALSE(Recording());

    PumpFor(std::chrono::milliseconds(1000));
    EXPECT_FALSE(SeenAfter(mark, ui::WM_STREAMS_ENDED, 0, 0));
    ChannelState channel;
    Command(CMD_GET_CHANNEL_STATE, &channel);
    EXPECT_EQ(channel.state, ChannelState::kStreaming);
    mark = seen.size();
    Action(ACTION_STOP_STREAMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAMER_DESTROYED, 0, 0); }));
    EXPECT_GE(listener.Wait(10000), 0);
    EXPECT_GT(kvtest::Probe(folder.File("c0.flv")).duration, 2.0);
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

// Every order of record, go live and their stops: while the recorder runs the user interface
// reads it as the recorder streaming; once it has stopped, the user interface is told in the
// way that returns the record button to idle (the broadcaster's end, or the recorder's closed
// state while the channels stay live), and the next recording starts.
TEST_F(StreamNetFixture, TheRecorderShowsItsRealStateInEveryOrderOfRecordLiveAndStop) {
    Project().channels.resize(1);
    StartFeeding();
    const auto recorder = [&] {
        ChannelState state;
        state.index = bcast::kRecorderIndex;
        Command(CMD_GET_CHANNEL_STATE, &state);
        return state;
    };
    const auto streaming = [&] {
        uint8_t live = 0;
        Command(CMD_IS_STREAMING, &live);
        return live != 0;
    };
    for (const char* order : {"RrLl", "RLrl", "RLlr", "LRrl", "LRlr"}) {
        SCOPED_TRACE(order);
        kvtest::ChildProcess listener;
        Listen(0, listener);
        Project().channels[0].active = 1;
        bool live = false, recording = false;
        for (const char* step = order; *step; ++step) {
            const size_t mark = seen.size();
            if (*step == 'R') {
                Record(1);
                recording = true;
                ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, bcast::kRecorderIndex, 2); }));
                const ChannelState shown = recorder();
                EXPECT_EQ(shown.state, ChannelState::kStreaming);
                EXPECT_TRUE(shown.flags & ChannelState::kFileRecorder);
            } else if (*step == 'L') {
                Action(ACTION_START_STREAMS, nullptr);
                live = true;
                ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, 0, 2); }));
            } else if (*step == 'r') {
                Record(0);
                recording = false;
                if (!live) {
                    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAMER_DESTROYED, 0, 0); }));
                } else {
                    ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAM_STATE, bcast::kRecorderIndex, 6); }));
                    // What the main window reads to put the button back to idle.
                    const ChannelState shown = recorder();
                    EXPECT_EQ(shown.state, ChannelState::kClosed);
                    EXPECT_TRUE(shown.flags & ChannelState::kFileRecorder);
                    EXPECT_TRUE(streaming());
                }
                EXPECT_FALSE(Recording());
            } else {
                Action(ACTION_STOP_STREAMS, nullptr);
                live = false;
                ASSERT_TRUE(PumpUntil([&] { return SeenAfter(mark, ui::WM_STREAMS_ENDED, 0, 0); }));
                EXPECT_EQ(Recording(), recording);
            }
            PumpFor(std::chrono::milliseconds(300));
        }
        ASSERT_TRUE(PumpUntil([&] { return !GetAudioRoutes().Broadcaster(); }));
    }
    // The next click records again.
    Record(1);
    EXPECT_TRUE(Recording());
    Record(0);
    EXPECT_TRUE(PumpUntil([&] { return !GetAudioRoutes().Broadcaster(); }));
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
