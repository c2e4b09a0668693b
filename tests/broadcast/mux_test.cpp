#include "broadcast/engine/mux_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "broadcast/engine/audio_encoder.h"
#include "broadcast/engine/mux_destination.h"
#include "broadcast/engine/mux_rules.h"
#include "broadcast/output_failure.h"
#include "broadcast/url_mask.h"
#include "tests/broadcast/fake_encoder_input.h"
#include "tests/broadcast/movie_header.h"
#include "tests/broadcast/mux_harness.h"
#include "tests/broadcast/process_fixtures.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

TEST(StreamUrlMask, HidesKeysAndUserInfoOfEveryUrl) {
    const struct {
        const char* url;
        const char* masked;
    } cases[] = {
        {"rtmp://live.example.com/app/abc123", "rtmp://live.example.com/app/******"},
        {"rtmps://user:secret@host:443/app/key", "rtmps://***********@host:443/app/***"},
        {"rtmp://host", "rtmp://host"},
        {"tee:[f=flv]rtmp://a/app/k1|[f=flv:onfail=ignore]rtmp://b/live/key22",
         "tee:[f=flv]rtmp://a/app/**|[f=flv:onfail=ignore]rtmp://b/live/*****"},
        {"wss://host/ingest/streamkey?x=1", "wss://host/ingest/*************"},
    };
    for (const auto& c : cases) EXPECT_EQ(bcast::MaskStreamUrl(c.url), c.masked) << c.url;
}

TEST(MuxDestination, ContainerPathAndOpenOptionsFollowTheUrl) {
    bcast::SetOutputCaFile("");
    const Options network{{"rw_timeout", "5000000"},
                          {"protocol_whitelist", bcast::kNetworkProtocols},
                          {"tls_verify", "1"}};
    const Options fileOnly{{"rw_timeout", "5000000"}};
    Options cams = network;
    cams.emplace_back("rtmp_app", "cams/room/key");
    cams.emplace_back("rtmp_playpath", "");
    const struct {
        const char* url;
        const char* formatName;
        bool restream;
        bcast::DestinationKind kind;
        const char* format;
        const char* path;
        const char* open;
        Options options;
        const char* shown;
    } cases[] = {
        {"rtmp://h/live/key", "", false, bcast::DestinationKind::kStream, "flv", "rtmp://h/live/key",
         "rtmp://h/live/key", network, "rtmp://h/live/***"},
        {"RTMPS://h:443/cams/room/key", "", false, bcast::DestinationKind::kStream, "flv",
         "RTMPS://h:443/cams/room/key", "RTMPS://h", cams, "RTMPS://h:443/cams/room/***"},
        {"tee:[f=flv]rtmp://a/b/c", "", false, bcast::DestinationKind::kTee, "tee", "[f=flv]rtmp://a/b/c",
         "[f=flv]rtmp://a/b/c", network, "[f=flv]rtmp://a/b/*"},
        {"/v/rec.mp4", "", false, bcast::DestinationKind::kFile, "", "/v/rec.mp4", "/v/rec.mp4", fileOnly,
         "/v/rec.mp4"},
        {"/v/rec.bin", "matroska", false, bcast::DestinationKind::kFile, "matroska", "/v/rec.bin",
         "/v/rec.bin", fileOnly, "/v/rec.bin"},
        {"", "flv", false, bcast::DestinationKind::kFile, "", "default.mp4", "default.mp4", fileOnly,
         "default.mp4"},
        {"ws://h/in/key", "", false, bcast::DestinationKind::kWebSocket, "flv", "ws://h/in/key",
         "ws://h/in/key", fileOnly, "ws://h/in/***"},
        {"file:/tmp/x.flv", "", true, bcast::DestinationKind::kFile, "", "file:/tmp/x.flv",
         "file:/tmp/x.flv", network, "file:/tmp/*****"},
    };
    for (const auto& c : cases) {
        const auto d = bcast::ChooseMuxDestination(c.url, c.formatName, c.restream);
        EXPECT_EQ(d.kind, c.kind) << c.url;
        EXPECT_EQ(d.formatName, c.format) << c.url;
        EXPECT_EQ(d.path, c.path) << c.url;
        EXPECT_EQ(d.openUrl, c.open) << c.url;
        EXPECT_EQ(d.options, c.options) << c.url;
        EXPECT_EQ(d.shownName, c.shown) << c.url;
    }
    bcast::SetOutputCaFile("/etc/test-ca.pem");
    EXPECT_EQ(bcast::NetworkOpenOptions().back(), (std::pair<std::string, std::string>{"ca_file", "/etc/test-ca.pem"}));
    bcast::SetOutputCaFile("");
}

TEST(MuxDestination, Mp4AndItsKinAreWrittenInFragmentsThatReachTheDiskAtOnce) {
    const Options fragmented{{"movflags", "+frag_keyframe+empty_moov"},
                                    {"frag_duration", "1000000"},
                                    {"flush_packets", "1"}};
    const struct {
        const char* name;
        bool fragmented;
    } cases[] = {{"mp4", true}, {"mov", true}, {"ipod", true}, {"flv", false}, {"matroska", false}, {"tee", false}};
    for (const auto& c : cases)
        EXPECT_EQ(bcast::ContainerHeaderOptions(av_guess_format(c.name, nullptr, nullptr)),
                  c.fragmented ? fragmented : Options{})
            << c.name;
    EXPECT_TRUE(bcast::ContainerHeaderOptions(nullptr).empty());
}

TEST(MuxRules, IdleLimitAndBacklogCut) {
    EXPECT_EQ(bcast::IdleLimitSeconds(1280, 720, 30.0), 18);
    EXPECT_EQ(bcast::IdleLimitSeconds(1920, 1080, 60.0), 4);
    EXPECT_EQ(bcast::IdleLimitSeconds(0, 720, 30.0), bcast::kDefaultIdleLimitSeconds);
    EXPECT_EQ(bcast::BacklogDivisor(30.0), 30);
    EXPECT_EQ(bcast::BacklogDivisor(2997.0 / 100), 29);
    EXPECT_EQ(bcast::BacklogDivisor(60000.0 / 1001), 59);
    EXPECT_EQ(bcast::BacklogDivisor(0.5), 0);
    EXPECT_EQ(bcast::BacklogSkipCount(125, 30), 120);
    EXPECT_EQ(bcast::BacklogSkipCount(119, 30), 0);
    EXPECT_EQ(bcast::BacklogSkipCount(150, 29), 145);
    EXPECT_EQ(bcast::BacklogSkipCount(500, 0), 0);
}

class MuxFile : public kvtest::MuxHarness {
protected:
    // The AAC packets the engine makes of the harness's audio for frames 0 .. frames - 1: the
    // same blocks through the same encoder.
    static size_t AudioPacketsFor(int frames) {
        kvtest::FakeEncoderInput input;
        for (int i = 0; i < frames; ++i)
            input.Queue(kvtest::MakeSineBlock(static_cast<int64_t>(i) * 1470, 1470, 1000.0, 44100), i * 100 / 3);
        input.SetStop();
        bcast::AudioEncoderJob job;
        job.codecName = "libfdk_aac";
        job.options = {{"b", "128K"}};
        job.idleEndMs = 20;
        bcast::RunAudioEncoder(input, job);
        return input.packets.size();
    }

    // Waits until the output has taken `packets` packets from the encoders (written or queued).
    bool WaitDelivered(int32_t id, uint64_t packets) {
        return kvtest::WaitUntil([&] {
            StreamStats stats;
            return bcast::EngineGetOutputStats(id, stats) &&
                   stats.packets + stats.audioQueued + stats.videoQueued >= packets;
        }, std::chrono::milliseconds(15000));
    }

    kvtest::ScratchFolder folder_;
};

TEST_F(MuxFile, Mp4RecordingIsValidAndEndsAfterItsInputStops) {
    const std::string path = folder_.File("rec.mp4");
    const int32_t id = Open(path);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    Feed(0, 90);  // 3 s
    const auto fed = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitState(id, 6, 15000));
    const auto ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - fed).count();
    EXPECT_GT(ended, 3.0);
    EXPECT_LT(ended, 10.0);

    const auto probed = kvtest::Probe(path);
    ASSERT_TRUE(probed.readable) << "no trailer: ffprobe cannot read " << path;
    const auto* video = probed.Find("video");
    const auto* audio = probed.Find("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_EQ(audio->sampleRate, 44100);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_NEAR(probed.duration, 3.0, 0.3);
    // Seekable: a seek lands on the key frame of that second (one a second at 30 frames).
    const kvtest::ProbedPacket seeked = kvtest::VideoPacketAfterSeek(path, 2.0);
    EXPECT_TRUE(seeked.key);
    EXPECT_NEAR(seeked.dts, 2.0, 0.05);
}

// The numbers drawn on the pictures ffmpeg decodes from the file (after seeking to `seconds`),
// in order; `limit` pictures at most.
std::vector<int> FrameNumbers(const std::string& path, double seconds = 0.0, int limit = 1000) {
    const std::string luma = kvtest::RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-ss", std::to_string(seconds), "-i",
                                                 path, "-frames:v", std::to_string(limit), "-fps_mode", "passthrough",
                                                 "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    const size_t size = static_cast<size_t>(kvtest::kWidth) * kvtest::kHeight;
    std::vector<int> numbers;
    for (size_t at = 0; at + size <= luma.size(); at += size) {
        AVFrame picture{};
        picture.data[0] = reinterpret_cast<uint8_t*>(const_cast<char*>(luma.data() + at));
        picture.linesize[0] = kvtest::kWidth;
        numbers.push_back(kvtest::ReadFrameNumber(picture));
    }
    return numbers;
}

int FrameNumberAfterSeek(const std::string& path, double seconds) {
    const std::vector<int> numbers = FrameNumbers(path, seconds, 1);
    return numbers.empty() ? -1 : numbers.front();
}

// A player that reads only the movie header sees the whole recording: its length and an index
// of every sample, so that a seek lands on the very picture.
TEST_F(MuxFile, CleanStopLeavesAMovieHeaderWithTheWholeLengthAndEverySample) {
    const std::string path = folder_.File("whole.mp4");
    const int32_t id = Open(path);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    constexpr int kFrames = 300;  // 10 s, fed a second at a time: the backlog rule cuts none
    for (int first = 0; first < kFrames; first += 30) {
        Feed(first, 30);
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            StreamStats stats;
            return bcast::EngineGetOutputStats(id, stats) && stats.videoQueued < 30;
        }, std::chrono::milliseconds(10000)));
    }
    ASSERT_TRUE(WaitDelivered(id, kFrames + AudioPacketsFor(kFrames)));
    bcast::EngineRemoveOutput(id);
    ASSERT_TRUE(WaitState(id, 6, 15000));

    const kvtest::MovieHeader header = kvtest::ReadMovieHeader(path);
    ASSERT_TRUE(header.found);
    EXPECT_NEAR(header.seconds, 10.0, 0.2);
    EXPECT_EQ(header.fragments, 0);
    uint32_t video = 0, audio = 0;
    for (const auto& packet : kvtest::Packets(path)) ++(packet.type == "video" ? video : audio);
    EXPECT_EQ(video, static_cast<uint32_t>(kFrames));
    std::vector<uint32_t> counts = header.sampleCounts;
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<uint32_t>{std::min(audio, video), std::max(audio, video)}));
    EXPECT_EQ(FrameNumberAfterSeek(path, 5.0), 150);
    EXPECT_EQ(FrameNumberAfterSeek(path, 8.0), 240);
}

TEST_F(MuxFile, PauseKeepsTheTimeLineRunning) {
    const std::string path = folder_.File("paused.mp4");
    const int32_t id = Open(path);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); };
    Feed(0, 30);
    settle();
    ASSERT_TRUE(bcast::EngineSetOutputWriting(id, false));
    Feed(30, 30);
    settle();
    ASSERT_TRUE(bcast::EngineSetOutputWriting(id, true));
    Feed(60, 30);
    settle();
    bcast::EngineRemoveOutput(id);
    ASSERT_TRUE(WaitState(id, 6, 10000));

    const auto times = kvtest::PacketTimes(path, "video");
    ASSERT_GT(times.size(), 40u);
    EXPECT_LT(times.size(), 70u);
    double largestGap = 0.0;
    for (size_t i = 1; i < times.size(); ++i) largestGap = std::max(largestGap, times[i] - times[i - 1]);
    EXPECT_NEAR(largestGap, 1.0, 0.2);  // the paused second
    EXPECT_NEAR(times.back() - times.front(), 3.0, 0.25);
}

// Three seconds paused with a picture group longer than the recording: the resumed output goes
// on from a key frame made for it at once, so its first picture after the pause decodes, and the
// output that was never paused stays whole.
TEST_F(MuxFile, ResumedOutputGoesOnFromAKeyFrameMadeAtOnce) {
    const VideoOptions options{{"preset", "ultrafast"}, {"b", "500K"}, {"g", "600"}};
    const std::string paused = folder_.File("resumed.mp4"), steady = folder_.File("steady.mp4");
    const int32_t idPaused = Open(paused, "", options), idSteady = Open(steady, "", options);
    ASSERT_GT(idPaused, 0);
    ASSERT_TRUE(WaitState(idPaused, 2, 10000));
    ASSERT_TRUE(WaitState(idSteady, 2, 10000));
    // Fed in real time: 1 s, paused for 3 s, then 1 s more.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 150; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 100 / 3));
        if (i == 30 || i == 120) {
            ASSERT_TRUE(bcast::EngineSetOutputWriting(idPaused, i == 120));
        }
        Feed(i, 1);
    }
    ASSERT_TRUE(WaitDelivered(idSteady, 150));
    bcast::EngineRemoveOutput(idPaused);
    bcast::EngineRemoveOutput(idSteady);
    ASSERT_TRUE(WaitState(idPaused, 6, 10000));
    ASSERT_TRUE(WaitState(idSteady, 6, 10000));

    std::vector<kvtest::ProbedPacket> video;
    for (const auto& packet : kvtest::Packets(paused))
        if (packet.type == "video") video.push_back(packet);
    ASSERT_GT(video.size(), 40u);
    size_t resumed = 1;
    for (size_t i = 1; i < video.size(); ++i)
        if (video[i].dts - video[i - 1].dts > video[resumed].dts - video[resumed - 1].dts) resumed = i;
    EXPECT_NEAR(video[resumed].dts - video[resumed - 1].dts, 3.0, 0.3);
    // The first picture after the resume is a key frame. It starts a fragment, and the muxer
    // lets a fragment's first sample carry the gap before it: it stands on either side.
    EXPECT_TRUE(video[resumed - 1].key || video[resumed].key);
    EXPECT_FALSE(video[resumed - 2].key);
    // Every picture shows what was fed: the numbers drawn on them run on without a fault from
    // the first picture after the resume (frame 120 or the next).
    const std::vector<int> numbers = FrameNumbers(paused);
    ASSERT_EQ(numbers.size(), video.size());
    const auto after = std::find_if(numbers.begin(), numbers.end(), [](int n) { return n >= 119; });
    ASSERT_NE(after, numbers.end());
    EXPECT_LE(*after, 122);
    for (auto n = after; n + 1 != numbers.end(); ++n) EXPECT_EQ(*(n + 1), *n + 1) << "after picture " << *n;
    for (const std::string& path : {paused, steady}) {
        SCOPED_TRACE(path);
        const kvtest::CleanSpan clean = kvtest::CleanlyDecodedSpan(path);
        EXPECT_GT(clean.video, 4.8);
        EXPECT_GT(clean.audio, 4.8);
    }
}

TEST_F(MuxFile, StopWritesEveryQueuedPacket) {
    // The sound ends a third of a second before the picture: the last video packets wait in the
    // queue for audio that never comes, until the output is stopped.
    constexpr int kFrames = 90, kAudioFrames = 80;
    const size_t audioPackets = AudioPacketsFor(kAudioFrames);
    for (const char* name : {"queued.flv", "queued.mp4"}) {
        SCOPED_TRACE(name);
        bcast::EngineSetFormat(kvtest::Format());  // fresh encoders: none holds samples back yet
        const std::string path = folder_.File(name);
        const int32_t id = Open(path);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(WaitState(id, 2, 10000));
        for (int i = 0; i < kFrames; ++i) {
            FeedVideo(i, 1);
            if (i < kAudioFrames) QueueAudio(i, i * 100 / 3);
        }
        ASSERT_TRUE(WaitDelivered(id, kFrames + audioPackets));
        bcast::EngineRemoveOutput(id);
        ASSERT_TRUE(WaitState(id, 6, 10000));

        size_t video = 0, audio = 0;
        for (const auto& packet : kvtest::Packets(path)) ++(packet.type == "video" ? video : audio);
        EXPECT_EQ(video, static_cast<size_t>(kFrames));
        EXPECT_EQ(audio, audioPackets);
    }
}

TEST_F(MuxFile, LateOutputStartsAtAKeyFrameMadeAsItOpens) {
    // A picture group of 4 s (120 frames), fed in real time; the second output joins a third of
    // a second into it. The encoder makes its next picture a key frame for it, so it starts
    // there instead of waiting for the next scheduled one (3.7 s on), and the first output's
    // stream goes on undisturbed.
    constexpr int kFrames = 150;
    const VideoOptions options{{"preset", "ultrafast"}, {"b", "500K"}, {"g", "120"}};
    const std::string first = folder_.File("first.mp4"), late = folder_.File("late.mp4");
    const int32_t idFirst = Open(first, "", options);
    ASSERT_GT(idFirst, 0);
    ASSERT_TRUE(WaitState(idFirst, 2, 10000));
    int32_t idLate = 0;
    int lateOpenedAt = 0;  // the first frame fed after the late output opened
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 100 / 3));
        if (i == 10) {
            idLate = Open(late, "", options);
            ASSERT_EQ(idLate, idFirst + 1);  // one configuration, one encode
            ASSERT_TRUE(WaitState(idLate, 2, 10000));
            lateOpenedAt = i;
            start = std::chrono::steady_clock::now() - std::chrono::milliseconds(i * 100 / 3);
        }
        Feed(i, 1);
    }
    ASSERT_TRUE(WaitDelivered(idLate, 1));
    EXPECT_FALSE(HasEvent(4, idLate, 5, ""));
    bcast::EngineRemoveOutput(idFirst);
    bcast::EngineRemoveOutput(idLate);
    ASSERT_TRUE(WaitState(idFirst, 6, 10000));
    ASSERT_TRUE(WaitState(idLate, 6, 10000));

    std::map<std::string, size_t> pictures;
    for (const std::string& path : {first, late}) {
        SCOPED_TRACE(path);
        std::vector<kvtest::ProbedPacket> video;
        double firstAudio = -1.0;
        for (const auto& packet : kvtest::Packets(path)) {
            if (packet.type == "video") video.push_back(packet);
            if (packet.type == "audio" && firstAudio < 0.0) firstAudio = packet.dts;
        }
        ASSERT_GE(video.size(), 20u);
        EXPECT_TRUE(video.front().key);
        // Every packet decodes: nothing refers to a picture the output never had.
        EXPECT_EQ(kvtest::DecodedPictures(path), static_cast<int>(video.size()));
        EXPECT_NEAR(firstAudio, video.front().dts, 0.05);  // the sound starts with the picture
        pictures[path] = video.size();
    }
    // The late output's first picture is the first frame fed after it opened, or the next one.
    EXPECT_GE(pictures[late] + 1, static_cast<size_t>(kFrames - lateOpenedAt));
    EXPECT_LE(pictures[late], static_cast<size_t>(kFrames - lateOpenedAt));
    EXPECT_GE(pictures[first], pictures[late] + lateOpenedAt);
}

TEST_F(MuxFile, StopEndsTheMuxerFromEveryWait) {
    const struct {
        const char* name;
        const char* audioCodec;  // none that opens: the muxer waits for its encoders
        int32_t waitState;       // reached before the stop
        void (*stop)(int32_t id);
    } cases[] = {
        {"waiting for encoders, removed", "no_such_aac", 1, &bcast::EngineRemoveOutput},
        {"waiting for packets, removed", "libfdk_aac", 2, &bcast::EngineRemoveOutput},
        {"waiting for packets, all stopped", "libfdk_aac", 2, [](int32_t) { bcast::EngineStopAll(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamSettings settings = kvtest::Settings(folder_.File(std::string(c.name) + ".flv").c_str());
        settings.audioCodec = c.audioCodec;
        const int32_t id = bcast::EngineOpenOutput(settings);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(WaitState(id, c.waitState, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto stopped = std::chrono::steady_clock::now();
        c.stop(id);
        ASSERT_TRUE(WaitState(id, 6, 10000));
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
        for (const auto& e : Events()) EXPECT_FALSE(e.kind == 3 && e.id == id) << e.text;
        bcast::EngineSetFormat(kvtest::Format());
    }
}

// The encoders end at once; the muxer writes what it has and its trailer.
TEST_F(MuxFile, JoiningTheEngineThreadsFinishesARecording) {
    const std::string path = folder_.File("joined.mp4");
    const int32_t id = Open(path);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    Feed(0, 60);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(bcast::EngineJoinThreads(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(HasEvent(4, id, 6, ""));
    const auto probed = kvtest::Probe(path);
    ASSERT_TRUE(probed.readable) << "no trailer";
    EXPECT_TRUE(probed.Find("video") && probed.Find("audio"));
}

TEST_F(MuxFile, BacklogOfQueuedVideoIsCutToWholeSeconds) {
    // FLV waits through idle spells; the muxer waits for audio while 150 video packets queue up.
    const std::string path = folder_.File("backlog.flv");
    const int32_t id = Open(path);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    FeedVideo(0, 150);
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        StreamStats stats;
        return bcast::EngineGetOutputStats(id, stats) && stats.videoQueued == 150;
    }, std::chrono::milliseconds(15000)));
    for (int i = 0; i < 200; ++i) QueueAudio(i, i * 100 / 3);
    // The sound reaches past the last picture: every queued picture is taken, cut or written.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        StreamStats stats;
        return bcast::EngineGetOutputStats(id, stats) && stats.videoQueued == 0;
    }, std::chrono::milliseconds(15000)));
    bcast::EngineRemoveOutput(id);
    ASSERT_TRUE(WaitState(id, 6, 10000));

    // One video packet taken leaves 149 queued: 120 are skipped (the first 119 dropped, the 120th
    // written after a flush) and the rest written.
    const auto video = kvtest::PacketTimes(path, "video");
    ASSERT_EQ(video.size(), 150u - 119u);
    EXPECT_NEAR(video.front(), 119.0 / 30.0, 0.05);
}

TEST_F(MuxFile, FullDeviceEndsTheOutputAfterTooManyFailedWrites) {
    const int32_t id = Open("/dev/full", "flv");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    // The file layer buffers 256 KiB before the first write reaches the device: eight seconds
    // of input, in batches that stay below the backlog cut.
    for (int batch = 0; batch < 4; ++batch) {
        Feed(batch * 60, 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(WaitError(id, "Too many muxing errors. The muxing thread will be stopped.", 15000));
    EXPECT_TRUE(WaitState(id, 5, 5000));
    EXPECT_TRUE(WaitState(id, 6, 5000));
    EXPECT_EQ(bcast::EngineCountOutputs(), 0);
}

// A disk that fills under a recording: the output ends with its error and the reason in words
// (the folder, the disk full), and what reached the disk stays a playable file in fragments;
// the movie header is not rewritten on a disk that has no room.
TEST_F(MuxFile, ARecordingOnADiskThatFillsEndsWithTheReasonAndStaysPlayable) {
    kvtest::SmallDisk disk(200 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small disk here";
    const std::string path = (disk.Path() / "full.mp4").string();
    const int32_t id = Open(path);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    // About 40 KB a second of these simple pictures and their sound: fed a second at a time, so
    // that the backlog rule never cuts them, until the disk is full.
    bool failed = false;
    for (int second = 0; second < 30 && !failed; ++second) {
        Feed(second * 30, 30);
        failed = WaitError(id, "Too many muxing errors. The muxing thread will be stopped.", 1000);
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(bcast::TakeOutputFailure(id), "the disk holding " + disk.Path().string() + " is full");
    ASSERT_TRUE(WaitState(id, 6, 10000));

    EXPECT_GT(kvtest::ReadMovieHeader(path).fragments, 0);
    const kvtest::CleanSpan clean = kvtest::CleanlyDecodedSpan(path);
    EXPECT_GT(clean.video, 1.0);
    EXPECT_GT(clean.audio, 1.0);
}

TEST_F(MuxFile, TeeSlavesCannotWriteLocalFiles) {
    const std::string path = folder_.File("slave.flv");
    const int32_t id = Open("tee:[f=flv]" + path);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        for (const auto& e : Events())
            if (e.kind == 3 && e.id == id && e.text.rfind("Error occurred when opening output file '", 0) == 0)
                return true;
        return false;
    }, std::chrono::milliseconds(10000)));
    EXPECT_TRUE(WaitState(id, 6, 5000));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
