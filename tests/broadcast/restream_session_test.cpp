// The restream session against the fake backend: the HTTPS session start and the TLS WebSocket
// on loopback with a CA made for the test, the engine's state reports recorded through its status
// sink.
#include "broadcast/restream/restream_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "broadcast/engine/engine_logger.h"
#include "broadcast/restream/restreaming.h"
#include "broadcast/restream/wss_client.h"
#include "platform/sys/clock.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/tools/fake_restream.h"
#include "tests/tools/wait_for.h"

namespace {

using kvtest::ThreadsNamed;

using nlohmann::json;
using Reports = std::vector<std::pair<int32_t, int32_t>>;
using Clock = std::chrono::steady_clock;

// The engine's state events (kind 4), as the engine's status receiver sees them.
class StateRecorder {
public:
    StateRecorder() { bcast::SetEngineStatusSink(&StateRecorder::Receive, this); }
    ~StateRecorder() { bcast::SetEngineStatusSink(nullptr, nullptr); }
    Reports Get() {
        std::lock_guard<std::mutex> guard(lock_);
        return reports_;
    }

private:
    static void Receive(int kind, int32_t id, int32_t code, const char*, void* context) {
        if (kind != 4) return;
        auto* self = static_cast<StateRecorder*>(context);
        std::lock_guard<std::mutex> guard(self->lock_);
        self->reports_.emplace_back(id, code);
    }
    std::mutex lock_;
    Reports reports_;
};

class RestreamSessionNet : public ::testing::Test {
protected:
    void SetUp() override {
        ioThreadsBefore_ = ThreadsNamed("websocket io");
        ASSERT_TRUE(backend_.Start(folder_.Path()));
        UseClock(platform::sys::SystemClock::Instance());
        SetCaFile(backend_.CaFile());
    }
    void TearDown() override {
        std::shared_ptr<bcast::wss::client> client;
        {
            std::lock_guard<std::mutex> guard(bcast::Restreaming().lock);
            client = std::move(bcast::Restreaming().client);
            bcast::Restreaming().clock = &platform::sys::SystemClock::Instance();
        }
        client.reset();
        EXPECT_EQ(ThreadsNamed("websocket io"), ioThreadsBefore_);
    }

    static void SetCaFile(const std::string& file) {
        std::lock_guard<std::mutex> guard(bcast::Restreaming().lock);
        bcast::Restreaming().caFile = file;
    }
    static void UseClock(platform::sys::IClock& clock) {
        std::lock_guard<std::mutex> guard(bcast::Restreaming().lock);
        bcast::Restreaming().clock = &clock;
    }
    void SetWsApi(const std::string& address) {
        backend_.SetSessionStartRoute(
            json{{"body", json{{"success", true}, {"data", {{"ws_api", address}, {"session_id", "s"}, {"token", "t"}}}}.dump()}}
                .dump());
    }
    bool ReceivedCount(size_t count) {
        return kvtest::WaitUntil([&] { return backend_.Received().size() >= count; });
    }
    bool ReportsCount(size_t count) {
        return kvtest::WaitUntil([&] { return states_.Get().size() >= count; });
    }
    static std::string Id(const json& message) { return message.value("command_id", std::string()); }
    static int64_t IdNumber(const json& message) { return std::stoll(Id(message)); }

    kvtest::ScratchFolder folder_;
    kvtest::FakeRestream backend_;
    StateRecorder states_;
    int ioThreadsBefore_ = 0;
};

TEST_F(RestreamSessionNet, AWholeSessionSendsTheCommandsAndReportsTheDestinationsInOrder) {
    // The backend pings after answering each destination.
    backend_.SetScript({{"answers",
                         {{"destination.add",
                           {{{"send", {{"answer", "destination.add"}, {"command_id", "$id"}, {"success", true}}}},
                            {{"send", {{"command", "session.ping"}, {"command_id", "17"}}}}}}}}});
    testing::internal::CaptureStdout();
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    ASSERT_TRUE(ReceivedCount(1));
    std::string name;
    ASSERT_EQ(bcast::RestreamCreate(name), 0);
    ASSERT_EQ(bcast::RestreamAddDestination("rtmp://a.example/live/key-a", "11", "rtmp", ""), 0);
    ASSERT_TRUE(ReceivedCount(4));  // ... and the ping's reply
    ASSERT_EQ(bcast::RestreamAddDestination("rtmp://b.example/live/key-b", "12", "rtmp", ""), 0);
    ASSERT_TRUE(ReceivedCount(6));
    ASSERT_TRUE(ReportsCount(2));
    ASSERT_EQ(bcast::RestreamRemoveDestination("11"), 0);
    ASSERT_EQ(bcast::RestreamRemoveDestination("12"), 0);
    ASSERT_TRUE(ReportsCount(4));
    ASSERT_EQ(bcast::RestreamDestroy(), 0);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return backend_.Count("closed_by_server") == 1; }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return ThreadsNamed("websocket io") == ioThreadsBefore_; }));
    const std::string traces = testing::internal::GetCapturedStdout();

    const std::vector<json> received = backend_.Received();
    ASSERT_EQ(received.size(), 9u);
    const json pingReply = {{"answer", "session.ping"}, {"command_id", "17"}, {"success", "true"}};
    const std::vector<json> expected = {
        {{"command", "session.connect"}, {"command_id", Id(received[0])}, {"session_id", "sid-1"}, {"token", "tok-1"}},
        {{"command", "restreaming.create"}, {"command_id", Id(received[1])}, {"name", name}},
        {{"command", "destination.add"}, {"command_id", Id(received[2])}, {"name", "11"},
         {"url", "rtmp://a.example/live/key-a"}, {"type", "rtmp"}},
        pingReply,
        {{"command", "destination.add"}, {"command_id", Id(received[4])}, {"name", "12"},
         {"url", "rtmp://b.example/live/key-b"}, {"type", "rtmp"}},
        pingReply,
        {{"command", "destination.remove"}, {"command_id", Id(received[6])}, {"name", "11"}},
        {{"command", "destination.remove"}, {"command_id", Id(received[7])}, {"name", "12"}},
        {{"command", "session.destroy"}, {"command_id", Id(received[8])}, {"session_id", "sid-1"}},
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(received[i], expected[i]) << "message " << i;
    // The empty name became the decimal text of the id taken after create's own.
    EXPECT_EQ(name, std::to_string(IdNumber(received[1]) + 1));
    EXPECT_GE(IdNumber(received[4]), IdNumber(received[2]) + 2);  // the ping reply took one
    EXPECT_EQ(states_.Get(), (Reports{{11, 2}, {12, 2}, {11, 6}, {12, 6}}));

    const auto http = backend_.Http().RecordedRequests();
    ASSERT_EQ(http.size(), 1u);
    EXPECT_EQ(http[0].path, "/get_api_url?user=");
    EXPECT_EQ(http[0].headers.at("user-agent"),
              "Mozilla/5.0(Windows NT 10.0; Win64;x64)AppleWebKit/537.36(KHTML,like Gecko)Chrome/80.0.3987.87 "
              "Safari/537.36");
    EXPECT_EQ(http[0].headers.at("referer"), backend_.SessionStartUrl());
    EXPECT_EQ(http[0].headers.count("cookie"), 0u);
    EXPECT_EQ(http[0].headers.count("content-type"), 0u);

    for (const char* trace : {"Connection open ------------------------->", "ping--------------------->",
                              "destination.add == idx = 11", "destination.add == idx = 12",
                              "destination.remove == idx = 11", "destination.remove == idx = 12",
                              "Connection close ------------------------->", "rtmp://127.0.0.1/live/*********"})
        EXPECT_THAT(traces, testing::HasSubstr(trace));
    EXPECT_THAT(traces, testing::Not(testing::HasSubstr("tok-1")));
    EXPECT_THAT(traces, testing::Not(testing::HasSubstr("ingestkey")));
}

TEST_F(RestreamSessionNet, AStartAnswerThatIsNotAJsonTrueSuccessFailsAndOpensNoSocket) {
    const char* routes[] = {
        R"({"body": "{\"success\":\"true\",\"data\":{\"ws_api\":\"wss://127.0.0.1:1/\"}}"})",
        R"({"status": 500, "body": "{\"success\":true,\"data\":{}}"})",
        R"({"status": 302, "body": "{\"success\":true,\"data\":{}}"})",
        R"({"body": "{\"success\":true"})",
        R"({"body": "<html>busy</html>"})",
        R"({"body": "{\"success\":true,\"data\":{}}", "cut": 5})",
    };
    for (const char* route : routes) {
        SCOPED_TRACE(route);
        backend_.SetSessionStartRoute(route);
        EXPECT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), -1);
    }
    EXPECT_EQ(backend_.Http().Requests().size(), std::size(routes));
    EXPECT_EQ(bcast::Restreaming().Client(), nullptr);
    EXPECT_EQ(backend_.Events().size(), 0u);
}

TEST_F(RestreamSessionNet, AnUntrustedCertificateFailsTheStart) {
    SetCaFile(backend_.OtherCaFile());
    EXPECT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), -1);
    EXPECT_TRUE(backend_.Http().Requests().empty());
    EXPECT_EQ(bcast::Restreaming().Client(), nullptr);
}

TEST_F(RestreamSessionNet, ASocketWhoseCertificateNamesAnotherHostNeverOpens) {
    platform::sys::ManualClock clock;
    UseClock(clock);
    const std::string wrongHost = backend_.SocketUrl().replace(6, 9, "localhost");
    SetWsApi(wrongHost);
    EXPECT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), -1);
    EXPECT_GE(clock.TickMs(), 5000u);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return backend_.Count("tls_failed") == 1; }));
    EXPECT_EQ(backend_.Count("connection"), 0);
    EXPECT_FALSE(bcast::Restreaming().Client()->IsOpen());
}

TEST_F(RestreamSessionNet, AnInvalidAddressFailsTheConnectStepAndTheStartAfterTheConnectionBound) {
    platform::sys::ManualClock clock;
    UseClock(clock);
    for (const char* address : {"wss://", "not an address", ""}) {
        SCOPED_TRACE(address);
        SetWsApi(address);
        const uint32_t start = clock.TickMs();
        testing::internal::CaptureStdout();
        EXPECT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), -1);
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    testing::HasSubstr("could not create connection because: "));
        EXPECT_GE(clock.TickMs() - start, 5000u);
        EXPECT_LT(clock.TickMs() - start, 5100u);
    }
}

TEST_F(RestreamSessionNet, ABackendThatNeverOpensTheSocketFailsTheStartWithinItsBound) {
    backend_.SetScript({{"handshake", "silent"}});
    const auto start = Clock::now();
    EXPECT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), -1);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(took, 4.5);
    EXPECT_LT(took, 10.0);
    EXPECT_FALSE(bcast::Restreaming().Client()->IsOpen());
    // Releasing the client (TearDown) ends its I/O thread at once.
}

TEST_F(RestreamSessionNet, ARefusedUpgradeFailsTheStart) {
    platform::sys::ManualClock clock;
    UseClock(clock);
    backend_.SetScript({{"handshake", "refuse"}});
    EXPECT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), -1);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ThreadsNamed("websocket io") == ioThreadsBefore_; }));
    EXPECT_FALSE(bcast::Restreaming().Client()->IsOpen());
}

TEST_F(RestreamSessionNet, DestroyBeforeTheConnectAnswerSendsNothing) {
    backend_.SetScript({{"answers", {{"session.connect", json::array()}}}});
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    EXPECT_EQ(bcast::RestreamDestroy(), -1);
    ASSERT_EQ(bcast::RestreamRemoveDestination("5"), 0);  // the next thing the backend sees
    ASSERT_TRUE(ReceivedCount(2));
    const auto received = backend_.Received();
    EXPECT_EQ(received[0]["command"], "session.connect");
    EXPECT_EQ(received[1]["command"], "destination.remove");
}

TEST_F(RestreamSessionNet, ARefusedDestinationReportsErrorClosingClosed) {
    backend_.SetScript({{"answers",
                         {{"destination.add",
                           {{{"send", {{"answer", "destination.add"}, {"command_id", "$id"}, {"success", false}}}}}}}}});
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    ASSERT_EQ(bcast::RestreamAddDestination("rtmp://a/live/k", "5", "rtmp", "copy"), 0);
    ASSERT_TRUE(ReportsCount(3));
    EXPECT_EQ(states_.Get(), (Reports{{5, 7}, {5, 5}, {5, 6}}));
    EXPECT_EQ(backend_.Received()[1]["transcode"], "copy");
}

TEST_F(RestreamSessionNet, ANumericCommandIdMatchesNoDestinationAndGarbageIsSurvived) {
    // Garbage and a numeric id, then a ping whose answer shows that both were read.
    backend_.SetScript(
        {{"answers",
          {{"destination.add",
            {{{"raw", "{\"answer\":"}},
             {{"raw", "}{ garbage"}},
             {{"raw", "[1,2,3]"}},
             {{"send", {{"answer", "destination.add"}, {"command_id", "$id#"}, {"success", true}}}},
             {{"send", {{"command", "session.ping"}, {"command_id", "sync"}}}}}}}}});
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    ASSERT_EQ(bcast::RestreamAddDestination("rtmp://a/live/k", "5", "rtmp", ""), 0);
    ASSERT_TRUE(ReceivedCount(3));
    EXPECT_EQ(backend_.Received()[2], (json{{"answer", "session.ping"}, {"command_id", "sync"}, {"success", "true"}}));
    EXPECT_TRUE(states_.Get().empty());
    std::string name = "mine";
    EXPECT_EQ(bcast::RestreamCreate(name), 0);  // still talking
    EXPECT_EQ(name, "mine");
}

TEST_F(RestreamSessionNet, CreateFailsWhenNoIngestUrlComesWithinItsBound) {
    backend_.SetScript({{"answers", {{"restreaming.create", json::array()}}}});
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    platform::sys::ManualClock clock;
    UseClock(clock);
    std::string name;
    EXPECT_EQ(bcast::RestreamCreate(name), -1);
    EXPECT_GE(clock.TickMs(), 5000u);
    EXPECT_LT(clock.TickMs(), 5100u);
    EXPECT_FALSE(name.empty());
}

TEST_F(RestreamSessionNet, AfterDestroyTheClientClosesASocketTheBackendKeepsOpen) {
    backend_.SetScript(
        {{"answers",
          {{"session.destroy", {{{"send", {{"answer", "session.destroy"}, {"command_id", "$id"}, {"success", true}}}}}}}}});
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return bcast::Restreaming().Client()->SessionConnected(); }));
    const auto destroyedAt = Clock::now();
    ASSERT_EQ(bcast::RestreamDestroy(), 0);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return backend_.Count("closed_by_client") == 1; }));
    const double took = std::chrono::duration<double>(Clock::now() - destroyedAt).count();
    EXPECT_GT(took, 1.5);
    EXPECT_LT(took, 6.0);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ThreadsNamed("websocket io") == ioThreadsBefore_; }));
    EXPECT_EQ(bcast::RestreamDestroy(), -1);  // twice: nothing more to end
}

TEST_F(RestreamSessionNet, DestinationsWithoutAClientOrAfterTheBackendClosedFail) {
    EXPECT_EQ(bcast::RestreamAddDestination("rtmp://a/live/k", "5", "rtmp", ""), -1);
    EXPECT_EQ(bcast::RestreamRemoveDestination("5"), -1);
    std::string name;
    EXPECT_EQ(bcast::RestreamCreate(name), -1);
    EXPECT_EQ(bcast::RestreamDestroy(), -1);

    backend_.SetScript({{"answers", {{"destination.add", {{{"close", true}}}}}}});
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    ASSERT_EQ(bcast::RestreamAddDestination("rtmp://a/live/k", "5", "rtmp", ""), 0);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !bcast::Restreaming().Client()->IsOpen(); }));
    EXPECT_EQ(bcast::RestreamAddDestination("rtmp://a/live/k", "6", "rtmp", ""), -1);
    EXPECT_EQ(bcast::RestreamRemoveDestination("5"), -1);
}

TEST_F(RestreamSessionNet, ANewSessionReplacesTheOldClientAndClosesItsSocket) {
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    const std::weak_ptr<bcast::wss::client> first = bcast::Restreaming().Client();
    ASSERT_EQ(bcast::RestreamStartSession(backend_.SessionStartUrl()), 0);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(bcast::Restreaming().Client()->IsOpen());
    EXPECT_TRUE(kvtest::WaitUntil([&] { return backend_.Count("closed_by_client") == 1; }));
    EXPECT_EQ(backend_.Count("connection"), 2);
    EXPECT_EQ(ThreadsNamed("websocket io"), ioThreadsBefore_ + 1);
}

}  // namespace
