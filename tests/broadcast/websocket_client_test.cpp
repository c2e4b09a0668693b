// The WebSocket client the ws:// and wss:// outputs run on, against the loopback sink.
#include "platform/net/websocket_client.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/broadcast/process_fixtures.h"
#include "tests/tools/wait_for.h"

namespace {

using kvtest::ThreadsNamed;

// Runs the real client over loopback and checks it from outside. Where a peer is needed, StartSink
// launches a Python script as a child process and builds the URL from the port that script writes
// to a file. The evidence comes from the client's return values and callbacks, from the number of
// threads named "websocket io" and, in the first test, from the bytes the sink stored. The tests
// of failed or refused starts need no sink.
class WebSocketClientNet : public ::testing::Test {
protected:
    // Starts a sink and answers its URL ("" when it did not start).
    std::string StartSink(kvtest::ChildProcess& sink, const std::string& name) {
        // Both file names derive from the given name, so two sinks in one test need different
        // names to keep their files apart.
        if (!sink.Start({"/usr/bin/python3", kvtest::ToolPath("ws_sink.py"), folder_.File(name + ".port"),
                         folder_.File(name + ".bin")}))
            return "";
        const int port = kvtest::ReadPortFile(folder_.File(name + ".port"));
        return port > 0 ? "ws://127.0.0.1:" + std::to_string(port) + "/live/key" : "";
    }

    kvtest::ScratchFolder folder_;
};

TEST_F(WebSocketClientNet, RunsItsIoOnANamedThreadThatTheCloseEnds) {
    kvtest::ChildProcess sink;
    const std::string url = StartSink(sink, "ws");
    ASSERT_FALSE(url.empty());
    // Compared with a baseline, not with zero, so threads that already exist do not matter.
    const int before = ThreadsNamed("websocket io");
    {
        platform::net::WebSocketClient client;
        ASSERT_TRUE(client.Connect(url)) << client.LastError();
        EXPECT_EQ(ThreadsNamed("websocket io"), before + 1);
        const std::vector<uint8_t> block(1000, 7);
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(client.SendBinary(block.data(), block.size())) << client.LastError();
        EXPECT_TRUE(client.Close());
        EXPECT_EQ(ThreadsNamed("websocket io"), before);  // joined, not left behind
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(client.Close());  // twice
    }
    // The sink must have exited before its file is measured, or the size could be read too early.
    // The expected 100000 bytes are payload alone, without frame headers.
    ASSERT_EQ(sink.Wait(10000), 0);
    EXPECT_EQ(std::filesystem::file_size(folder_.File("ws.bin")), 100u * 1000u);
}

TEST_F(WebSocketClientNet, AStartedConnectionThatCannotOpenReportsItsFailureAndEndsItsThread) {
    const int before = ThreadsNamed("websocket io");
    platform::net::WebSocketClient client;
    std::atomic<int> failures{0};
    std::atomic<int> others{0};
    platform::net::WebSocketEvents events;
    events.opened = [&] { ++others; };
    events.closed = [&] { ++others; };
    // An empty reason adds 100, so the wait for exactly 1 also proves that the reason had text.
    events.failed = [&](const std::string& why) { failures += why.empty() ? 100 : 1; };
    events.text = [&](const std::string&, const platform::net::TextSender&) { ++others; };
    // Nothing listens on port 1 of the loopback.
    ASSERT_TRUE(client.Start("ws://127.0.0.1:1/live", {}, events));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return failures == 1; }));
    // Polled because the thread may still be winding down when the failure arrives. Checking the
    // other callbacks afterwards leaves no thread to call them late.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ThreadsNamed("websocket io") == before; }));
    EXPECT_EQ(others, 0);
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.SendText("x"));
    EXPECT_TRUE(client.Close());
}

TEST_F(WebSocketClientNet, AStartWithAnAddressThatIsNotWebSocketStartsNothing) {
    const int before = ThreadsNamed("websocket io");
    // Another scheme, a missing host and an unclosed bracket.
    for (const char* url : {"http://127.0.0.1/", "wss://", "ws://[broken"}) {
        SCOPED_TRACE(url);
        platform::net::WebSocketClient client;
        bool called = false;
        platform::net::WebSocketEvents events;
        events.failed = [&](const std::string&) { called = true; };
        EXPECT_FALSE(client.Start(url, {}, events));
        EXPECT_NE(client.LastError(), "");
        EXPECT_EQ(ThreadsNamed("websocket io"), before);
        EXPECT_FALSE(called);
    }
}

TEST_F(WebSocketClientNet, ASendToAReceiverThatStoppedReadingEndsByItsTimeOutOrItsCancel) {
    using Clock = std::chrono::steady_clock;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "timed out");
        kvtest::ChildProcess sink;
        const std::string url = StartSink(sink, cancel ? "cancelled" : "timed_out");
        ASSERT_FALSE(url.empty());
        platform::net::WebSocketClient client;
        platform::net::WebSocketOptions options;
        // In the cancel run the time-out is far beyond the 500 ms cancel, so only the cancel can
        // end the send early.
        options.timeoutMs = cancel ? 60000 : 1000;
        options.maxBuffered = 64 * 1024;
        // The maximum keeps the cancel check false while connecting.
        Clock::time_point cancelAt = Clock::time_point::max();
        options.cancelled = [&] { return Clock::now() >= cancelAt; };
        ASSERT_TRUE(client.Connect(url, options)) << client.LastError();
        // A stopped process keeps its connection open but reads nothing, so unsent data piles up.
        ASSERT_TRUE(sink.Signal(SIGSTOP));
        // The kernel's socket buffers take a few megabytes before the client's own queue grows.
        const std::vector<uint8_t> block(64 * 1024, 1);
        Clock::time_point lastSendStart;
        bool sent = true;
        for (int i = 0; i < 10000 && sent; ++i) {
            lastSendStart = Clock::now();
            // Moved forward before each send, so the 500 ms count from the start of the send that
            // blocks.
            if (cancel) cancelAt = lastSendStart + std::chrono::milliseconds(500);
            sent = client.SendBinary(block.data(), block.size());
        }
        ASSERT_FALSE(sent);
        const double took = std::chrono::duration<double>(Clock::now() - lastSendStart).count();
        EXPECT_EQ(client.LastError(), cancel ? "send cancelled" : "send timed out");
        // The lower bound lies under both waits, 500 ms and 1000 ms, and shows that the send
        // really blocked before failing.
        EXPECT_GT(took, 0.4);
        EXPECT_LT(took, 5.0);
        EXPECT_TRUE(client.Close());
    }
}

}  // namespace
