// Outputs to loopback servers started by the tests: RTMP listeners (ffmpeg), a TLS forwarder in
// front of one for RTMPS, and a WebSocket sink, each ended with its test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

}  // namespace
