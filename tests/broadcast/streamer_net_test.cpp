// One streamer end to end with real threads: synthetic frames at 30 per second and sine blocks
// every 23.22 ms go to a loopback RTMP listener and to an MP4 recording, both read back by ffprobe.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include "broadcast/url_mask.h"
#include "platform/sys/file_size_signal.h"
#include "platform/sys/thread.h"
#include "tests/broadcast/media_fixtures.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/broadcast/streamer_fixture.h"

namespace {

using bcast::kRecorderIndex;
using Clock = std::chrono::steady_clock;

constexpr int kStreamSeconds = 3;

class StreamerNet : public kvtest::StreamerFixture {
protected:
    void SetUp() override {
        StreamerFixture::SetUp();
        streamer_->SetStatusCallback(&StreamerNet::OnStatus, this);
    }

    // Frames at 30 per second and 1024-sample blocks at their own pace, as the canvas and the
    // mixer deliver them, until stopped. A canvas that misses every `missEvery`-th pass (0:
    // none) hands no frame for it; the others carry their tick's time, as the canvas's do.
    void StartFeeding(int missEvery = 0) {
        feeder_.Start("Test feeder", [this, missEvery](const platform::sys::StopToken& stop) {
            const auto start = Clock::now();
            const int64_t startNs = platform::sys::MonotonicNs();
            int frames = 0, blocks = 0;
            while (!stop.StopRequested()) {
                const auto nextFrame = start + std::chrono::microseconds(frames * 1000000LL / 30);
                const auto nextBlock = start + std::chrono::microseconds(blocks * 1024LL * 1000000 / 44100);
                const auto next = std::min(nextFrame, nextBlock);
                std::this_thread::sleep_until(next);
                if (next == nextFrame) {
                    const int64_t tickMs = (startNs + frames * 1000000000LL / 30) / 1000000;
                    const auto frame = kvtest::MakeFrame(kvtest::kWidth, kvtest::kHeight, frames++);
                    if (missEvery == 0 || frames % missEvery != 0) streamer_->SetVideoFrame(frame.data(), frame.size(), tickMs);
                } else {
                    const auto block = kvtest::MakeSineBlock(blocks++ * 1024LL, 1024, 1000.0, 44100);
                    streamer_->PushAudio(block.data(), block.size(), 0);
                }
            }
        });
    }

    bool WaitState(int32_t id, int32_t code) {
        return kvtest::WaitUntil([&] {
            std::lock_guard<std::mutex> guard(lock_);
            return std::count(states_.begin(), states_.end(), std::make_pair(id, code)) > 0;
        }, std::chrono::milliseconds(10000));
    }

    // Index of the first line at or after `from` that starts with `prefix`; lines.size() when none.
    static size_t Find(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return i;
        return lines.size();
    }

    static void ExpectH264AndAac(const std::string& file) {
        const auto probed = kvtest::Probe(file);
        ASSERT_TRUE(probed.readable) << file;
        const auto* video = probed.Find("video");
        const auto* audio = probed.Find("audio");
        ASSERT_TRUE(video && audio) << file;
        EXPECT_EQ(video->codec, "h264");
        EXPECT_EQ(video->width, kvtest::kWidth);
        EXPECT_EQ(audio->codec, "aac");
        EXPECT_EQ(audio->sampleRate, 44100);
        EXPECT_GT(probed.duration, kStreamSeconds - 1.5) << file;
        EXPECT_LT(probed.duration, kStreamSeconds + 1.5) << file;
    }

    platform::sys::Thread feeder_;
    kvtest::ScratchFolder folder_;

    std::mutex lock_;
    std::vector<std::pair<int32_t, int32_t>> states_;
    std::vector<std::pair<int32_t, std::string>> errors_;  // (output id, text) of error events
    std::map<int32_t, Clock::time_point> openedAt_;

private:
    static void OnStatus(int32_t kind, const StreamStatusEvent& event, void* context) {
        auto* self = static_cast<StreamerNet*>(context);
        std::lock_guard<std::mutex> guard(self->lock_);
        if (kind == kEventError && event.text) self->errors_.emplace_back(event.outputId, event.text);
        if (kind != kEventState) return;
        self->states_.emplace_back(event.outputId, event.code);
        if (event.code == kOutputOpened) self->openedAt_[event.outputId] = Clock::now();
    }
};

TEST_F(StreamerNet, StreamsToRtmpAndRecordsToMp4WithKeysMasked) {
    kvtest::ChildProcess listener;
    const std::string received = folder_.File("received.flv"), recording = folder_.File("recording.mp4");
    const int port = kvtest::StartRtmpListener(listener, received);
    ASSERT_NE(port, 0);
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/app/key";

    ASSERT_EQ(streamer_->AddStream(kvtest::Settings(url.c_str()), kTargetStarted), 0);
    ASSERT_TRUE(streamer_->StartAllStreams());
    ASSERT_TRUE(streamer_->StartFileRecorder(kvtest::Settings(recording.c_str())));
    const int32_t streamId = streamer_->GetStreamId(0, nullptr);
    const int32_t recorderId = streamer_->GetStreamId(kRecorderIndex, nullptr);
    ASSERT_GT(streamId, 0);
    ASSERT_EQ(recorderId, streamId + 1);
    EXPECT_TRUE(streamer_->IsRecording());
    ASSERT_TRUE(WaitState(streamId, kOutputOpened));
    ASSERT_TRUE(WaitState(recorderId, kOutputOpened));
    EXPECT_EQ(streamer_->GetOutputCount(), 2);

    StartFeeding();
    std::this_thread::sleep_for(std::chrono::seconds(kStreamSeconds));
    EXPECT_GT(streamer_->VideoClockMs(), 0);
    EXPECT_GT(streamer_->AudioClockMs(), 0);
    EXPECT_NE(lastFrameStamp_.load(), 0);
    StreamStats stats;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return streamer_->GetStreamStats(0, stats); }, std::chrono::milliseconds(2000)));
    EXPECT_GT(stats.videoBytes, 0u);

    EXPECT_TRUE(streamer_->StopStream(0, false));
    EXPECT_TRUE(streamer_->StopFileRecorder());
    EXPECT_EQ(streamer_->GetStreamState(0, nullptr, 0), kStreamDisconnecting);
    EXPECT_EQ(streamer_->GetStreamState(kRecorderIndex, nullptr, 0), kStreamDisconnecting);
    ASSERT_TRUE(WaitState(streamId, kOutputClosed));
    ASSERT_TRUE(WaitState(recorderId, kOutputClosed));
    // What the application does on the "closed" events.
    streamer_->SetStreamState(0, kStreamClosed, nullptr);
    streamer_->SetStreamState(kRecorderIndex, kStreamClosed, nullptr);
    feeder_.StopAndJoin(1000);

    const auto destroyStart = Clock::now();
    streamer_.reset();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - destroyStart).count(), 1500);

    EXPECT_EQ(listener.Wait(10000), 0);
    ExpectH264AndAac(received);
    ExpectH264AndAac(recording);

    const auto lines = LogLines();
    const std::string masked = bcast::MaskStreamUrl(url);
    ASSERT_EQ(masked, "rtmp://127.0.0.1:" + std::to_string(port) + "/app/***");
    const std::vector<std::string> inOrder = {
        "Starting stream 0: " + masked,
        "Stream 0 has id=" + std::to_string(streamId),
        "Starting file recorder: " + recording,
        "Stopping stream 0: " + masked,
        "Stopping file recorder",
        "Destroying streamer",
        "Streamed audio duration: ",
        "Streamed video duration: ",
        "Streaming finished",
    };
    size_t at = 0;
    for (const auto& prefix : inOrder) {
        at = Find(lines, prefix, at);
        ASSERT_LT(at, lines.size()) << "missing or out of order: " << prefix;
    }
    const size_t started = Find(lines, "Streaming started");
    EXPECT_GT(started, Find(lines, "Starting stream 0: "));
    EXPECT_LT(started, Find(lines, "Stopping stream 0: "));
    for (const auto& line : lines) EXPECT_EQ(line.find("/app/key"), std::string::npos) << line;
    // Both durations count the three seconds, whole seconds cut.
    for (const char* prefix : {"Streamed audio duration: ", "Streamed video duration: "}) {
        const std::string& line = lines[Find(lines, prefix)];
        const int seconds = std::stoi(line.substr(std::string(prefix).size()));
        EXPECT_GE(seconds, kStreamSeconds - 1) << line;
        EXPECT_LE(seconds, kStreamSeconds + 1) << line;
    }
}

// A full disk, made by a file-size limit on this process (whose signal the program ignores):
// every file, the log too, stops growing at `room` bytes past the log's size when it is made.
class FullDisk {
public:
    explicit FullDisk(uintmax_t room) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old_), 0);
        limit_ = static_cast<rlim_t>(std::filesystem::file_size(g_logfile.Path()) + room);
        platform::sys::IgnoreFileSizeSignal();
        rlimit full = old_;
        full.rlim_cur = limit_;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old_); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    uintmax_t Limit() const { return limit_; }

private:
    rlimit old_{};
    rlim_t limit_ = 0;
};

// The recorder's writes fail, the output ends with its error and the log says so; nothing
// crashes and the file keeps what fitted.
TEST_F(StreamerNet, ARecordingThatFillsTheDiskEndsWithALogLine) {
    const std::string recording = folder_.File("full.mp4");
    std::optional<FullDisk> disk(std::in_place, 128 * 1024);  // the log must still fit
    const uintmax_t limit = disk->Limit();

    ASSERT_TRUE(streamer_->StartFileRecorder(kvtest::Settings(recording.c_str())));
    const int32_t recorderId = streamer_->GetStreamId(kRecorderIndex, nullptr);
    ASSERT_TRUE(WaitState(recorderId, kOutputOpened));
    const auto fillStart = Clock::now();
    StartFeeding();
    const bool ended = kvtest::WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock_);
        return std::count(states_.begin(), states_.end(), std::make_pair(recorderId, int32_t(kOutputClosed))) > 0;
    }, std::chrono::milliseconds(60000));
    feeder_.StopAndJoin(1000);
    disk.reset();

    const auto took = Clock::now() - fillStart;
    EXPECT_TRUE(ended);
    // The error event, which the program logs as "Stream id=<id> [error]: ...".
    std::lock_guard<std::mutex> guard(lock_);
    EXPECT_EQ(std::count(errors_.begin(), errors_.end(),
                         std::make_pair(recorderId, std::string("Too many muxing errors. The muxing thread will be stopped."))),
              1)
        << ::testing::PrintToString(errors_) << " after " << std::chrono::duration<double>(took).count() << " s";
    EXPECT_LE(std::filesystem::file_size(recording), limit);
    EXPECT_GT(std::filesystem::file_size(recording), 0u);
}

// What reached the disk before it filled stays playable: all but about the last second and a
// half (the fragment being written, and the one cut) decodes without a fault.
TEST_F(StreamerNet, ARecordingCutByAFullDiskDecodesUpToWhereTheDiskFilled) {
    const std::string recording = folder_.File("cut.mp4");
    std::optional<FullDisk> disk(std::in_place, 256 * 1024);  // about ten seconds
    const uintmax_t limit = disk->Limit();

    ASSERT_TRUE(streamer_->StartFileRecorder(kvtest::Settings(recording.c_str())));
    const int32_t recorderId = streamer_->GetStreamId(kRecorderIndex, nullptr);
    ASSERT_TRUE(WaitState(recorderId, kOutputOpened));
    const auto feedStart = Clock::now();
    StartFeeding();
    // The media time fed when the file reached the limit (the feeder keeps real time).
    ASSERT_TRUE(kvtest::WaitUntil(
        [&] {
            std::error_code error;
            return std::filesystem::file_size(recording, error) >= limit;
        },
        std::chrono::seconds(60)));
    const double filledAt = std::chrono::duration<double>(Clock::now() - feedStart).count();
    EXPECT_TRUE(WaitState(recorderId, kOutputClosed));
    feeder_.StopAndJoin(1000);
    disk.reset();

    ASSERT_GT(filledAt, 4.0) << "the disk filled too soon to tell";
    const kvtest::CleanSpan clean = kvtest::CleanlyDecodedSpan(recording);
    EXPECT_GT(clean.video, filledAt - 2.0) << "filled at " << filledAt << " s";
    EXPECT_GT(clean.audio, filledAt - 2.0) << "filled at " << filledAt << " s";
    EXPECT_LE(clean.video, filledAt + 0.5);
}

// A canvas that misses every tenth pass still gives the outputs pictures for the whole time:
// the missing ones are repeats, so the picture lasts as long as the sound and the wall time.
TEST_F(StreamerNet, MissedCanvasPassesLeavePictureAndSoundInStepWithTheWallClock) {
    kvtest::ChildProcess listener;
    const std::string received = folder_.File("missed.flv"), recording = folder_.File("missed.mp4");
    const int port = kvtest::StartRtmpListener(listener, received);
    ASSERT_NE(port, 0);
    ASSERT_EQ(streamer_->AddStream(kvtest::Settings(("rtmp://127.0.0.1:" + std::to_string(port) + "/app/key").c_str()),
                                   kTargetStarted), 0);
    // The canvas and the mixer run before anything goes out, as in the program.
    StartFeeding(10);
    ASSERT_TRUE(streamer_->StartAllStreams());
    ASSERT_TRUE(streamer_->StartFileRecorder(kvtest::Settings(recording.c_str())));
    ASSERT_TRUE(WaitState(streamer_->GetStreamId(0, nullptr), kOutputOpened));
    ASSERT_TRUE(WaitState(streamer_->GetStreamId(kRecorderIndex, nullptr), kOutputOpened));

    std::this_thread::sleep_for(std::chrono::seconds(20));
    streamer_->StopStream(0, false);
    streamer_->StopFileRecorder();
    const auto stopped = Clock::now();
    std::map<std::string, double> wall;  // from each output's header to the stop
    {
        std::lock_guard<std::mutex> guard(lock_);
        wall[received] = std::chrono::duration<double>(stopped - openedAt_[streamer_->GetStreamId(0, nullptr)]).count();
        wall[recording] =
            std::chrono::duration<double>(stopped - openedAt_[streamer_->GetStreamId(kRecorderIndex, nullptr)]).count();
    }
    ASSERT_TRUE(WaitState(streamer_->GetStreamId(0, nullptr), kOutputClosed));
    ASSERT_TRUE(WaitState(streamer_->GetStreamId(kRecorderIndex, nullptr), kOutputClosed));
    feeder_.StopAndJoin(1000);
    EXPECT_EQ(listener.Wait(10000), 0);

    // Each medium's span from its packets (FLV streams state no duration of their own).
    auto span = [](const std::string& file, const std::string& type, double packetSeconds) {
        const std::vector<double> times = kvtest::PacketTimes(file, type);
        EXPECT_GT(times.size(), 100u) << file << " " << type;
        return times.size() < 2 ? 0.0 : *std::max_element(times.begin(), times.end()) -
                                             *std::min_element(times.begin(), times.end()) + packetSeconds;
    };
    for (const std::string& file : {received, recording}) {
        const double video = span(file, "video", 1.0 / 30), audio = span(file, "audio", 1024.0 / 44100);
        // 100 ms, the soak's bound: on a loaded machine the sound of an output that opens after
        // the broadcast began was seen to start up to 77 ms after its picture (a known fault).
        EXPECT_NEAR(video, audio, 0.1) << file;
        // The wall span is the test's own reading of when the output opened and stopped: on a
        // loaded machine its events arrive late by more than a frame, so it is a coarse bound.
        EXPECT_NEAR(video, wall[file], 0.25) << file;
        EXPECT_NEAR(audio, wall[file], 0.25) << file;
    }
}

}  // namespace
