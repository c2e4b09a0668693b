// Outputs to loopback servers started by the tests: RTMP listeners (ffmpeg), a TLS forwarder in
// front of one for RTMPS, and a WebSocket sink, each ended with its test.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "tests/broadcast/mux_harness.h"
#include "tests/broadcast/process_fixtures.h"

namespace {

constexpr int kListenerExitMs = 10000;

class MuxNet : public kvtest::MuxHarness {
protected:
    static int StartRtmpListener(kvtest::ChildProcess& listener, const std::string& file) {
        const int port = kvtest::StartRtmpListener(listener, file);
        EXPECT_NE(port, 0);
        return port;
    }

    void MakeTestCa() {
        ASSERT_EQ(kvtest::RunCapture({"/bin/sh", kvtest::ToolPath("make_test_ca.sh"), folder_.Path().string()}), "");
        ASSERT_TRUE(std::filesystem::exists(folder_.File("server.pem")));
    }

    // Streams two seconds to the output and ends it.
    void StreamTwoSeconds(int32_t id) {
        ASSERT_GT(id, 0);
        ASSERT_TRUE(WaitState(id, 2, 10000));
        Feed(0, 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        bcast::EngineRemoveOutput(id);
        ASSERT_TRUE(WaitState(id, 6, 10000));
    }

    static void ExpectH264AndAac(const std::string& file) {
        const auto probed = kvtest::Probe(file);
        ASSERT_TRUE(probed.readable) << file;
        const auto* video = probed.Find("video");
        const auto* audio = probed.Find("audio");
        ASSERT_TRUE(video && audio) << file;
        EXPECT_EQ(video->codec, "h264");
        EXPECT_EQ(audio->codec, "aac");
        EXPECT_EQ(audio->sampleRate, 44100);
        EXPECT_NEAR(probed.duration, 2.0, 0.4) << file;
    }

    kvtest::ScratchFolder folder_;
};

TEST_F(MuxNet, TwoRtmpOutputsShareOneEncodeAndBothPlay) {
    kvtest::ChildProcess first, second;
    const std::string a = folder_.File("a.flv"), b = folder_.File("b.flv");
    const int portA = StartRtmpListener(first, a);
    const int portB = StartRtmpListener(second, b);
    const int32_t idA = Open("rtmp://127.0.0.1:" + std::to_string(portA) + "/app/key");
    const int32_t idB = Open("rtmp://127.0.0.1:" + std::to_string(portB) + "/app/key");
    ASSERT_EQ(idB, idA + 1);
    ASSERT_TRUE(WaitState(idA, 2, 10000));
    ASSERT_TRUE(WaitState(idB, 2, 10000));
    EXPECT_EQ(bcast::EngineCountOutputs(), 2);
    Feed(0, 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    bcast::EngineRemoveOutput(idA);
    bcast::EngineRemoveOutput(idB);
    ASSERT_TRUE(WaitState(idA, 6, 10000));
    ASSERT_TRUE(WaitState(idB, 6, 10000));
    EXPECT_EQ(first.Wait(kListenerExitMs), 0);
    EXPECT_EQ(second.Wait(kListenerExitMs), 0);
    ExpectH264AndAac(a);
    ExpectH264AndAac(b);
}

TEST_F(MuxNet, RtmpsReachesATrustedServerOnly) {
    MakeTestCa();
    kvtest::ChildProcess listener, forwarder;
    const std::string file = folder_.File("tls.flv");
    const int rtmpPort = StartRtmpListener(listener, file);
    ASSERT_TRUE(forwarder.Start({"/usr/bin/python3", kvtest::ToolPath("tls_forward.py"), folder_.File("port"),
                                 std::to_string(rtmpPort), folder_.File("server.pem"), folder_.File("server.key")}));
    const int tlsPort = kvtest::ReadPortFile(folder_.File("port"));
    ASSERT_GT(tlsPort, 0);
    const std::string url = "rtmps://127.0.0.1:" + std::to_string(tlsPort) + "/app/key";

    // Signed by a CA we do not trust: refused before anything is sent.
    bcast::SetOutputCaFile(folder_.File("other-ca.pem"));
    const int32_t refused = Open(url);
    ASSERT_GT(refused, 0);
    EXPECT_TRUE(WaitError(refused, "Could not open output file 'rtmps://127.0.0.1:" + std::to_string(tlsPort) +
                                       "/app/***'", 10000));
    ASSERT_TRUE(WaitState(refused, 6, 10000));
    EXPECT_FALSE(HasEvent(4, refused, 2, ""));

    bcast::SetOutputCaFile(folder_.File("ca.pem"));
    StreamTwoSeconds(Open(url));
    EXPECT_EQ(listener.Wait(kListenerExitMs), 0);
    ExpectH264AndAac(file);
}

TEST_F(MuxNet, WebSocketOutputsCarryTheContainer) {
    MakeTestCa();
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "wss" : "ws");
        const std::string portFile = folder_.File(tls ? "wss.port" : "ws.port");
        const std::string file = folder_.File(tls ? "wss.flv" : "ws.flv");
        kvtest::ChildProcess sink;
        std::vector<std::string> argv{"/usr/bin/python3", kvtest::ToolPath("ws_sink.py"), portFile, file};
        if (tls) {
            argv.push_back(folder_.File("server.pem"));
            argv.push_back(folder_.File("server.key"));
            bcast::SetOutputCaFile(folder_.File("ca.pem"));
        }
        ASSERT_TRUE(sink.Start(argv));
        const int port = kvtest::ReadPortFile(portFile);
        ASSERT_GT(port, 0);
        StreamTwoSeconds(Open(std::string(tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port) + "/live/key"));
        EXPECT_EQ(sink.Wait(kListenerExitMs), 0);
        ExpectH264AndAac(file);
    }
}

TEST_F(MuxNet, StopWhileConnectingEndsAtOnceWithoutAnError) {
    // The listener accepts in the kernel but never answers the handshake.
    kvtest::ChildProcess listener;
    const int port = StartRtmpListener(listener, folder_.File("never.flv"));
    ASSERT_TRUE(listener.Signal(SIGSTOP));
    const int32_t id = Open("rtmp://127.0.0.1:" + std::to_string(port) + "/app/key");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 1, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto stopped = std::chrono::steady_clock::now();
    bcast::EngineRemoveOutput(id);
    ASSERT_TRUE(WaitState(id, 6, 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(2500));  // the handshake time-out is 5 s
    for (const auto& e : Events()) EXPECT_FALSE(e.kind == 3 && e.id == id) << e.text;
}

// Feeds noise pictures (about 8 Mbit/s once encoded) and their sound in real time until it goes,
// so that a receiver that stops reading fills the connection's buffers within a second or two.
class RealTimeFeed {
public:
    explicit RealTimeFeed(std::function<void(int, int64_t)> queueAudio)
        : queueAudio_(std::move(queueAudio)) {
        std::mt19937 random(7);
        for (auto& frame : frames_) {
            frame.resize(static_cast<size_t>(kvtest::kWidth) * kvtest::kHeight * 3);
            for (auto& byte : frame) byte = static_cast<uint8_t>(random());
        }
        thread_ = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; !stop_; ++i) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 100 / 3));
                const auto& frame = frames_[static_cast<size_t>(i) % frames_.size()];
                bcast::EnginePushVideo(frame.data(), frame.size(), i * 100 / 3);
                queueAudio_(i, i * 100 / 3);
                fed_ = i + 1;
            }
        });
    }
    ~RealTimeFeed() {
        stop_ = true;
        thread_.join();
    }
    double Seconds() const { return fed_ / 30.0; }

private:
    std::function<void(int, int64_t)> queueAudio_;
    std::array<std::vector<uint8_t>, 15> frames_;
    std::atomic<bool> stop_{false};
    std::atomic<int> fed_{0};
    std::thread thread_;
};

TEST_F(MuxNet, StalledReceiverEndsOnlyItsOwnOutputAndAStopOfItIsPrompt) {
    // Four outputs share one encode: one receiver keeps reading, three stop reading (SIGSTOP).
    // Of those, one is left to fail on its own; the user stops the others (RTMP, WebSocket).
    enum { kHealthy, kStalled, kStoppedRtmp, kStoppedWebSocket, kOutputs };
    kvtest::ChildProcess receivers[kOutputs];
    const std::string file = folder_.File("healthy.flv");
    std::string urls[kOutputs];
    for (int i : {kHealthy, kStalled, kStoppedRtmp}) {
        const int port = StartRtmpListener(receivers[i], i == kHealthy ? file : folder_.File(std::to_string(i) + ".flv"));
        urls[i] = "rtmp://127.0.0.1:" + std::to_string(port) + "/app/key";
    }
    ASSERT_TRUE(receivers[kStoppedWebSocket].Start({"/usr/bin/python3", kvtest::ToolPath("ws_sink.py"),
                                                    folder_.File("ws.port"), folder_.File("ws.flv")}));
    const int wsPort = kvtest::ReadPortFile(folder_.File("ws.port"));
    ASSERT_GT(wsPort, 0);
    urls[kStoppedWebSocket] = "ws://127.0.0.1:" + std::to_string(wsPort) + "/live/key";
    int32_t ids[kOutputs];
    for (int i = 0; i < kOutputs; ++i) {
        ids[i] = Open(urls[i], "", {{"preset", "ultrafast"}, {"b", "8000K"}});
        ASSERT_GT(ids[i], 0);
    }
    for (int32_t id : ids) ASSERT_TRUE(WaitState(id, 2, 10000));
    auto feed = std::make_unique<RealTimeFeed>([this](int frame, int64_t stamp) { QueueAudio(frame, stamp); });
    std::this_thread::sleep_for(std::chrono::seconds(1));

    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    const auto videoQueued = [](int32_t id) {
        StreamStats stats;
        return bcast::EngineGetOutputStats(id, stats) ? stats.videoQueued : 0;
    };
    for (int i : {kStalled, kStoppedRtmp, kStoppedWebSocket}) ASSERT_TRUE(receivers[i].Signal(SIGSTOP));
    const auto stalledAt = Clock::now();

    // Once a second of pictures waits, a muxer is stuck in a write (the connection's buffers are
    // full): the user stops it then. The healthy output keeps up all along.
    std::optional<Clock::time_point> blockedAt[kOutputs], stopAt[kOutputs];
    double took[kOutputs] = {-1.0, -1.0, -1.0, -1.0}, stallBlockedTook = -1.0;
    uint64_t healthyQueue = 0;
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        bool done = true;
        for (int i : {kStalled, kStoppedRtmp, kStoppedWebSocket}) {
            if (!blockedAt[i] && videoQueued(ids[i]) >= 30) blockedAt[i] = Clock::now();
            if (i != kStalled && blockedAt[i] && !stopAt[i]) {
                bcast::EngineRemoveOutput(ids[i]);
                stopAt[i] = Clock::now();
            }
            if (took[i] < 0 && blockedAt[i] && HasEvent(4, ids[i], 6, "")) {
                took[i] = seconds(i == kStalled ? stalledAt : *stopAt[i]);
                if (i == kStalled) stallBlockedTook = seconds(*blockedAt[i]);
            }
            done = done && took[i] >= 0;
        }
        healthyQueue = std::max(healthyQueue, videoQueued(ids[kHealthy]));
        return done;
    }, std::chrono::milliseconds(40000)));
    std::printf("stop request to end: RTMP %.2f s, WebSocket %.2f s; SIGSTOP to end of the output left "
                "alone: %.2f s (%.2f s after its writes blocked)\n",
                took[kStoppedRtmp], took[kStoppedWebSocket], took[kStalled], stallBlockedTook);
    RecordProperty("rtmp_stop_to_end_ms", static_cast<int>(took[kStoppedRtmp] * 1000));
    RecordProperty("websocket_stop_to_end_ms", static_cast<int>(took[kStoppedWebSocket] * 1000));
    RecordProperty("sigstop_to_end_ms", static_cast<int>(took[kStalled] * 1000));
    // A stop: the queued packets, trailer and close get 2 s together, not a time-out each.
    EXPECT_LT(took[kStoppedRtmp], 4.0);
    EXPECT_LT(took[kStoppedWebSocket], 4.0);
    // Left alone: the write's 5 s time-out, then quick failures, then the same 2 s.
    EXPECT_LT(stallBlockedTook, 11.0);
    EXPECT_LT(healthyQueue, 30u);
    EXPECT_FALSE(HasEvent(4, ids[kHealthy], 5, ""));

    const double fed = feed->Seconds();
    feed.reset();
    bcast::EngineRemoveOutput(ids[kHealthy]);
    ASSERT_TRUE(WaitState(ids[kHealthy], 6, 10000));
    EXPECT_EQ(receivers[kHealthy].Wait(kListenerExitMs), 0);
    const auto probed = kvtest::Probe(file);
    ASSERT_TRUE(probed.readable);
    EXPECT_NEAR(probed.duration, fed, 0.5);
}

}  // namespace
