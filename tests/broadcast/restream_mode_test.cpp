// The engine in restream mode against the fake backend (HTTPS session start and TLS WebSocket on
// loopback with the test's CA) and loopback RTMP listeners standing for the backend's ingest and
// for the streaming services; the fake backend relays its ingest to each destination it is given.
#include "broadcast/restream/restream_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "broadcast/ff_streamer.h"
#include "broadcast/restream/restreaming.h"
#include "broadcast/restream/wss_client.h"
#include "broadcast/restream_state.h"
#include "platform/sys/clock.h"
#include "platform/sys/uuid.h"
#include "tests/broadcast/mux_harness.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/tools/fake_restream.h"

namespace {

using nlohmann::json;
using States = std::vector<int32_t>;

// Upper limit in milliseconds for a receiver process to exit once its stream has ended; the tests
// expect exit code 0 within it.
constexpr int kExitMs = 15000;

std::string RtmpUrl(int port) { return "rtmp://127.0.0.1:" + std::to_string(port) + "/app/key"; }

// A missing file counts as 0 bytes instead of throwing, so a test can poll the size before the
// receiver has created its file.
uintmax_t SizeOf(const std::string& file) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// Fixture that points the engine's process-wide restream state at the fake backend and records
// which outputs get a muxer thread. The tests compare three views of one run: the states the
// engine reported, the commands the backend received, and the files the receivers wrote.
class RestreamMode : public kvtest::MuxHarness {
protected:
    // The backend has to run before its CA file and session start URL are read. Restream mode is
    // switched on last, when address, certificate and clock are in place. Settings are cleared, so
    // a test starts without any unless it calls UseRestreamSettings.
    void SetUp() override {
        MuxHarness::SetUp();
        ASSERT_TRUE(backend_.Start(folder_.Path()));
        {
            std::lock_guard<std::mutex> guard(bcast::Restreaming().lock);
            bcast::Restreaming().caFile = backend_.CaFile();
            bcast::Restreaming().clock = &platform::sys::SystemClock::Instance();
        }
        // Notes the output's id and then starts the real muxer thread, so streaming works as
        // usual. An id missing from the list therefore belongs to an output without a muxer of its
        // own, which is how the tests tell a relayed channel from a direct one.
        bcast::SetMuxThreadStarter([this](std::shared_ptr<bcast::server> configuration, int32_t id) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                muxStarted_.push_back(id);
            }
            bcast::StartMuxThread(std::move(configuration), id);
        });
        bcast::SetRestreamDefaultAddress(backend_.SessionStartUrl());
        bcast::ClearRestreamSettings();
        bcast::EngineSetRestreamMode(true);
    }
    // Undoes SetUp, since the engine's state outlives the fixture. The session is ended first,
    // while its client still exists. The muxer starter is put back last but must not be left out:
    // the one installed by SetUp captures this fixture.
    void TearDown() override {
        bcast::RestreamSessionOpen(nullptr);
        std::shared_ptr<bcast::wss::client> client;
        {
            // The pointer is moved out under the lock and released after it, so if this was the
            // last reference the client's destructor runs with the lock free.
            std::lock_guard<std::mutex> guard(bcast::Restreaming().lock);
            client = std::move(bcast::Restreaming().client);
        }
        client.reset();
        bcast::EngineSetRestreamMode(false);
        bcast::ClearRestreamSettings();
        bcast::SetRestreamDefaultAddress("");
        MuxHarness::TearDown();
        bcast::SetMuxThreadStarter(&bcast::StartMuxThread);
    }

    // The backend answers "restreaming.create" with this ingest URL (and relays `relayFrom`).
    void UseIngest(const std::string& url, const std::string& relayFrom = "") {
        // One command name maps to the list of replies to it. The list is written with json::array
        // because nlohmann reads a brace list as an object when each element is a pair that starts
        // with a string.
        json script = {{"answers",
                        {{"restreaming.create",
                          json::array({{{"send",
                                         {{"answer", "restreaming.create"}, {"command_id", "$id"}, {"success", true},
                                          {"url", url}}}}})}}}};
        if (!relayFrom.empty()) script["relay_from"] = relayFrom;
        backend_.SetScript(script);
    }
    // With these settings the ingest output is encoded as the test configures it. A test that
    // skips this call gets the automatically chosen candidate, and a failed session then has a
    // different outcome.
    static void UseRestreamSettings() { bcast::SetRestreamSettings(kvtest::Settings("")); }

    // Returns a copy taken under the lock, since outputs may be opened from several threads at
    // once.
    std::vector<int32_t> MuxStarted() {
        std::lock_guard<std::mutex> guard(lock_);
        return muxStarted_;
    }
    // The output's state codes in the order they were reported. Comparing the whole list also
    // catches a state that is missing, repeated or out of order: {1, 2, 5, 6} is a channel that
    // started, ran and was removed normally.
    States StatesOf(int32_t id) {
        States states;
        for (const auto& event : Events())
            if (event.kind == 4 && event.id == id) states.push_back(event.code);
        return states;
    }
    // The object check has to come first, because value() throws on JSON that is not an object.
    std::vector<json> Commands(const std::string& name) const {
        std::vector<json> found;
        for (const json& message : backend_.Received())
            if (message.is_object() && message.value("command", "") == name) found.push_back(message);
        return found;
    }
    // Commands reach the backend asynchronously, so they are awaited for up to 10 seconds. More
    // than `count` also satisfies the wait; a test that needs an exact number checks the size
    // afterwards.
    bool WaitCommands(const std::string& name, size_t count) {
        return kvtest::WaitUntil([&] { return Commands(name).size() >= count; }, std::chrono::seconds(10));
    }
    // Feeds frames at their rate until `done`, or for at most `limitMs`.
    template <typename Done>
    bool FeedUntil(Done done, int limitMs = 20000) {
        // Three frames per 100 ms make 30 frames per second. The default 20000 ms gives 600 frames
        // in 200 rounds, and a limit of 1000 ms gives 30 frames in 10. The condition is tested
        // after feeding, so at least one batch goes out, and the frame number starts at 0 again
        // with each call.
        for (int frame = 0; frame < limitMs * 30 / 1000; frame += 3) {
            Feed(frame, 3);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // State 6 is the last one an output reports. A timeout is recorded as a failure without
    // leaving the test, so the remaining outputs still get removed.
    void RemoveAndWaitClosed(int32_t id) {
        bcast::EngineRemoveOutput(id);
        EXPECT_TRUE(WaitState(id, 6, 10000)) << "output " << id;
    }
    // One channel through the restream configuration until the ingest's receiver has written
    // its file, then every output ended and the receiver's end awaited; the file's video stream.
    void StreamOneChannelToTheIngest(kvtest::ChildProcess& receiver, const std::string& ingestFile,
                                     kvtest::ProbedStream& video) {
        // The channel's own address needs no listener, because the engine sends only to the
        // ingest. The ASSERT macros return from this function alone, which is why callers wrap it
        // in ASSERT_NO_FATAL_FAILURE before they use `video`.
        const int32_t channel = Open("rtmp://127.0.0.1:1/app/a");
        ASSERT_GT(channel, 0);
        // The ingest output is created just ahead of the first channel, so its id is one lower,
        // and it is the only output with a muxer.
        EXPECT_EQ(MuxStarted(), std::vector<int32_t>{channel - 1});
        ASSERT_TRUE(FeedUntil([&] { return SizeOf(ingestFile) > 40000; }));
        // Removing the channel leaves the ingest output running; EngineStopAll ends that one. Only
        // then does the receiver see the end of the stream and exit, and the file is complete for
        // probing.
        RemoveAndWaitClosed(channel);
        bcast::EngineStopAll();
        EXPECT_EQ(receiver.Wait(kExitMs), 0);
        const auto probed = kvtest::Probe(ingestFile);
        ASSERT_TRUE(probed.readable);
        ASSERT_TRUE(probed.Find("video"));
        video = *probed.Find("video");
    }

    // Declared before the backend and so destroyed after it, as the backend is started with this
    // folder's path.
    kvtest::ScratchFolder folder_;
    kvtest::FakeRestream backend_;
    // Guards muxStarted_ only; the engine's shared restream state has a lock of its own.
    std::mutex lock_;
    std::vector<int32_t> muxStarted_;
};

// Video packet times in milliseconds relative to the first one.
std::vector<long> VideoTimeline(const std::string& file) {
    // Times relative to the first video packet make two files comparable even if their clocks
    // start at different values. Decode times of 5.000 and 5.033 seconds give 0 and 33; rounding
    // hides tiny floating point differences.
    std::vector<long> timeline;
    double first = 0.0;
    for (const auto& packet : kvtest::Packets(file)) {
        if (packet.type != "video") continue;
        if (timeline.empty()) first = packet.dts;
        timeline.push_back(std::lround((packet.dts - first) * 1000.0));
    }
    return timeline;
}

// Follows a whole session: two channels opened, one ingest stream sent, the backend relaying it to
// both services, then removal and the end of the session. The closing comparison of packet times
// shows that the services received the ingest's packets and not a separate encode.
TEST_F(RestreamMode, TwoChannelsShareOneSessionAndTheBackendFansTheIngestOut) {
    UseRestreamSettings();
    kvtest::ChildProcess ingest, serviceA, serviceB;
    const std::string ingestFile = folder_.File("ingest.flv");
    const std::string fileA = folder_.File("a.flv"), fileB = folder_.File("b.flv");
    const int ingestPort = kvtest::StartRtmpListener(ingest, ingestFile);
    const int portA = kvtest::StartRtmpListener(serviceA, fileA);
    const int portB = kvtest::StartRtmpListener(serviceB, fileB);
    ASSERT_TRUE(ingestPort && portA && portB);
    // The backend relays out of the file the ingest listener is writing, so that file is named
    // here as well as the URL.
    UseIngest(RtmpUrl(ingestPort), ingestFile);

    const int32_t idA = Open(RtmpUrl(portA));
    const int32_t idB = Open(RtmpUrl(portB));
    // Greater than 1 because the ingest output has already taken an id: with ingest 1 the channels
    // are 2 and 3, which also makes the count of three outputs below.
    ASSERT_GT(idA, 1);
    EXPECT_EQ(idB, idA + 1);
    EXPECT_EQ(bcast::EngineCountOutputs(), 3);
    // Only the ingest output, whose id comes just before the first channel's, has a muxer.
    EXPECT_EQ(MuxStarted(), std::vector<int32_t>{idA - 1});
    const auto requests = backend_.Http().RecordedRequests();
    // A single request for two channels shows that the second one joined the open session.
    ASSERT_EQ(requests.size(), 1u);
    // What follows the fixed prefix is the user id that the engine appended to the default
    // address; it has to be a UUID.
    const std::string user = requests[0].path.substr(std::string("/get_api_url?user=").size());
    EXPECT_TRUE(platform::sys::IsUuidText(user)) << requests[0].path;
    EXPECT_EQ(Commands("restreaming.create").size(), 1u);

    ASSERT_TRUE(WaitState(idA, 2, 10000));
    ASSERT_TRUE(WaitState(idB, 2, 10000));
    EXPECT_EQ(StatesOf(idA), (States{1, 2}));
    EXPECT_EQ(StatesOf(idB), (States{1, 2}));
    // The channel's id, written as text, is the destination's name. The same name comes back in
    // "destination.remove", which ties a removal to its channel.
    const auto adds = Commands("destination.add");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].value("url", ""), RtmpUrl(portA));
    EXPECT_EQ(adds[0].value("name", ""), std::to_string(idA));
    EXPECT_EQ(adds[0].value("type", ""), "rtmp");
    EXPECT_FALSE(adds[0].contains("transcode"));
    EXPECT_EQ(adds[1].value("url", ""), RtmpUrl(portB));
    EXPECT_EQ(adds[1].value("name", ""), std::to_string(idB));

    // Until both services hold a good part of the stream.
    ASSERT_TRUE(FeedUntil([&] { return SizeOf(fileA) > 40000 && SizeOf(fileB) > 40000; }));
    RemoveAndWaitClosed(idA);
    RemoveAndWaitClosed(idB);
    const auto removes = Commands("destination.remove");
    ASSERT_EQ(removes.size(), 2u);
    EXPECT_EQ(removes[0].value("name", ""), std::to_string(idA));
    EXPECT_EQ(removes[1].value("name", ""), std::to_string(idB));
    EXPECT_EQ(StatesOf(idA), (States{1, 2, 5, 6}));

    // The streamer's end: every output stops and the session ends.
    bcast::EngineStopAll();
    // Stopping the outputs does not end the session. This call does, and returns true because one
    // was open; the repeated call below returns false as there is nothing left to end.
    EXPECT_TRUE(bcast::RestreamSessionOpen(nullptr));
    ASSERT_TRUE(WaitCommands("session.destroy", 1));
    EXPECT_FALSE(bcast::RestreamSessionOpen(nullptr));
    EXPECT_EQ(ingest.Wait(kExitMs), 0);
    EXPECT_EQ(serviceA.Wait(kExitMs), 0);
    EXPECT_EQ(serviceB.Wait(kExitMs), 0);

    const auto ingested = VideoTimeline(ingestFile);
    ASSERT_GT(ingested.size(), 10u);
    for (const std::string& file : {fileA, fileB}) {
        SCOPED_TRACE(file);
        const auto probed = kvtest::Probe(file);
        ASSERT_TRUE(probed.readable);
        ASSERT_TRUE(probed.Find("video"));
        EXPECT_EQ(probed.Find("video")->codec, "h264");
        EXPECT_EQ(probed.Find("video")->width, kvtest::kWidth);
        // The service got the ingest's own packets, from the first on.
        const auto relayed = VideoTimeline(file);
        // A minimum number of packets keeps an empty or nearly empty timeline from passing the
        // comparison.
        ASSERT_GT(relayed.size(), 10u);
        // Needed before std::equal, which takes no end for its second range and would read past
        // `ingested` if the relayed file were longer. A shorter one is fine, because the services
        // may stop before the ingest does.
        ASSERT_LE(relayed.size(), ingested.size());
        EXPECT_TRUE(std::equal(relayed.begin(), relayed.end(), ingested.begin()));
    }
}

// Runs the same path through CFFStreamer instead of the engine functions. The test never ends the
// session itself, so the "session.destroy" must come from the streamer's destruction.
TEST_F(RestreamMode, TheStreamersEndEndsTheSession) {
    kvtest::ChildProcess ingest;
    const int ingestPort = kvtest::StartRtmpListener(ingest, folder_.File("ingest.flv"));
    ASSERT_NE(ingestPort, 0);
    UseIngest(RtmpUrl(ingestPort));
    bcast::StreamerSetup setup;
    setup.format = kvtest::Format();
    auto streamer = std::make_unique<bcast::CFFStreamer>(setup);
    streamer->SetRestreamMode(true);
    const StreamSettings restream = kvtest::Settings("");
    streamer->SetFormat(kvtest::Format(), &restream);
    const int32_t index = streamer->AddStream(kvtest::Settings("rtmp://127.0.0.1:1/app/a"), kTargetStarted);
    ASSERT_TRUE(streamer->StartStream(index));
    ASSERT_TRUE(WaitCommands("destination.add", 1));
    // Checked before the reset, so the command seen afterwards can only stem from it.
    EXPECT_TRUE(Commands("session.destroy").empty());
    streamer.reset();
    ASSERT_TRUE(WaitCommands("session.destroy", 1));
    EXPECT_EQ(bcast::EngineCountOutputs(), 0);
    EXPECT_EQ(ingest.Wait(kExitMs), 0);
}

// Two threads open a channel at the same time while no session exists. One start has to serve
// both: one HTTP request, one ingest output and two destinations.
TEST_F(RestreamMode, ConcurrentOpensWaitForOneSession) {
    UseRestreamSettings();
    kvtest::ChildProcess ingest;
    const int ingestPort = kvtest::StartRtmpListener(ingest, folder_.File("ingest.flv"));
    ASSERT_NE(ingestPort, 0);
    UseIngest(RtmpUrl(ingestPort));

    std::atomic<int32_t> second{0};
    std::thread other([&] { second = bcast::EngineOpenOutput(kvtest::Settings("rtmp://127.0.0.1:1/app/b")); });
    const int32_t first = Open("rtmp://127.0.0.1:1/app/a");
    other.join();
    ASSERT_GT(first, 0);
    ASSERT_GT(second.load(), 0);
    // Either thread may get the lower id, so only the distance is fixed. The ingest is found from
    // the smaller one: with channels 2 and 3 it is output 1.
    EXPECT_EQ(std::abs(first - second.load()), 1);
    EXPECT_EQ(backend_.Http().RecordedRequests().size(), 1u);
    EXPECT_EQ(bcast::EngineCountOutputs(), 3);
    EXPECT_EQ(MuxStarted(), std::vector<int32_t>{std::min(first, second.load()) - 1});
    ASSERT_TRUE(WaitCommands("destination.add", 2));
    ASSERT_TRUE(WaitState(second, 2, 10000));
    RemoveAndWaitClosed(first);
    RemoveAndWaitClosed(second);
}

// A file output does not go through the backend. It gets its own muxer beside the ingest's, while
// the channel has none, so three outputs exist but only two muxers were started.
TEST_F(RestreamMode, ARecordingIsEncodedSeparately) {
    UseRestreamSettings();
    kvtest::ChildProcess ingest;
    const int ingestPort = kvtest::StartRtmpListener(ingest, folder_.File("ingest.flv"));
    ASSERT_NE(ingestPort, 0);
    UseIngest(RtmpUrl(ingestPort));

    const int32_t channel = Open("rtmp://127.0.0.1:1/app/a");
    const int32_t recording = Open(folder_.File("rec.mp4"));
    ASSERT_GT(channel, 0);
    ASSERT_GT(recording, channel);
    EXPECT_EQ(bcast::EngineCountOutputs(), 3);
    EXPECT_EQ(MuxStarted(), (std::vector<int32_t>{channel - 1, recording}));
    ASSERT_TRUE(FeedUntil([&] { return HasEvent(4, recording, 2, ""); }));
    // The condition is never true, so this feeds one more second of frames and the result is
    // ignored; it gives the recording some content after it reached state 2.
    FeedUntil([] { return false; }, 1000);
    // The recording is closed before it is probed, since an ordinary MP4 file becomes readable
    // only when its index is written at the end.
    RemoveAndWaitClosed(recording);
    RemoveAndWaitClosed(channel);
    const auto probed = kvtest::Probe(folder_.File("rec.mp4"));
    ASSERT_TRUE(probed.readable);
    ASSERT_TRUE(probed.Find("video"));
    EXPECT_EQ(probed.Find("video")->width, kvtest::kWidth);
}

// UseRestreamSettings is left out on purpose, so the engine has to pick an encoder configuration
// itself, and the size of the received picture shows which format was used.
TEST_F(RestreamMode, WithoutSettingsTheChosenCandidateStreamsToTheIngest) {
    kvtest::ChildProcess ingest;
    const std::string ingestFile = folder_.File("ingest.flv");
    const int ingestPort = kvtest::StartRtmpListener(ingest, ingestFile);
    ASSERT_NE(ingestPort, 0);
    UseIngest(RtmpUrl(ingestPort));

    kvtest::ProbedStream video;
    ASSERT_NO_FATAL_FAILURE(StreamOneChannelToTheIngest(ingest, ingestFile, video));
    // This machine's adapters pass no hardware test encode: the software candidate, 1280 x 720.
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);
}

TEST_F(RestreamMode, AWebSocketIngestTakesTheStream) {
    UseRestreamSettings();
    kvtest::ChildProcess sink;
    const std::string ingestFile = folder_.File("ingest.flv");
    // The helper script gets two paths: one where it writes the port it listens on, and one for
    // the stream it receives. The port has to be read back before the ingest URL can be built.
    ASSERT_TRUE(sink.Start({"/usr/bin/python3", kvtest::ToolPath("ws_sink.py"), folder_.File("ws.port"), ingestFile}));
    const int port = kvtest::ReadPortFile(folder_.File("ws.port"));
    ASSERT_GT(port, 0);
    UseIngest("ws://127.0.0.1:" + std::to_string(port) + "/live/key");

    kvtest::ProbedStream video;
    ASSERT_NO_FATAL_FAILURE(StreamOneChannelToTheIngest(sink, ingestFile, video));
    EXPECT_EQ(video.codec, "h264");
}

// With restream settings present, a failed session start is no error for the channels: each one is
// encoded and sent to its own service. Compare the test without settings, where the same failure
// refuses the outputs.
TEST_F(RestreamMode, AnUnreachableBackendStreamsEachChannelDirectly) {
    UseRestreamSettings();
    // A port that was just found free has no listener, so the session start fails at the
    // connection. The fake backend keeps running and must see no event at all.
    bcast::SetRestreamDefaultAddress("https://127.0.0.1:" + std::to_string(kvtest::FreeTcpPort()) +
                                     "/get_api_url?user=");
    kvtest::ChildProcess serviceA, serviceB;
    const std::string fileA = folder_.File("a.flv"), fileB = folder_.File("b.flv");
    const int portA = kvtest::StartRtmpListener(serviceA, fileA);
    const int portB = kvtest::StartRtmpListener(serviceB, fileB);
    ASSERT_TRUE(portA && portB);
    const int32_t idA = Open(RtmpUrl(portA));
    const int32_t idB = Open(RtmpUrl(portB));
    ASSERT_GT(idA, 0);
    EXPECT_EQ(idB, idA + 1);
    // Both channels have a muxer and the count is two, so no ingest output was left behind by the
    // failed start.
    EXPECT_EQ(MuxStarted(), (std::vector<int32_t>{idA, idB}));
    EXPECT_EQ(bcast::EngineCountOutputs(), 2);
    ASSERT_TRUE(WaitState(idA, 2, 10000));
    ASSERT_TRUE(WaitState(idB, 2, 10000));
    ASSERT_TRUE(FeedUntil([&] { return SizeOf(fileA) > 20000 && SizeOf(fileB) > 20000; }));
    RemoveAndWaitClosed(idA);
    RemoveAndWaitClosed(idB);
    EXPECT_EQ(serviceA.Wait(kExitMs), 0);
    EXPECT_EQ(serviceB.Wait(kExitMs), 0);
    for (const std::string& file : {fileA, fileB}) EXPECT_TRUE(kvtest::Probe(file).readable) << file;
    EXPECT_TRUE(backend_.Events().empty());
}

// A session that starts but gives no usable ingest: the channel streams directly, and nothing is
// ever written where a bad ingest URL points.
TEST_F(RestreamMode, AnUnusableCreateAnswerLeavesTheChannelDirect) {
    UseRestreamSettings();
    const std::string stolen = folder_.File("stolen.flv");
    // A reply that does arrive but reports failure, unlike the empty reply list below, which makes
    // the engine wait until its time for the ingest URL runs out.
    const json refused = {{"send", {{"answer", "restreaming.create"}, {"command_id", "$id"}, {"success", false}}}};
    const std::vector<json> scripts = {
        {{"answers", {{"restreaming.create", json::array({refused})}}}},
        {{"answers", {{"restreaming.create", json::array()}}}},  // no ingest URL within 5 s
    };
    for (const json& script : scripts) {
        SCOPED_TRACE(script.dump());
        backend_.SetScript(script);
        const int32_t id = Open("rtmp://127.0.0.1:1/app/a");
        ASSERT_GT(id, 0);
        // The list grows over the whole test, so only its last entry belongs to this round. It is
        // the channel itself, which means it streams directly.
        EXPECT_EQ(MuxStarted().back(), id);
        EXPECT_EQ(bcast::EngineCountOutputs(), 1);
        RemoveAndWaitClosed(id);
    }
    // Here the backend reports success, but each URL fails the scheme check: a file URL, a plain
    // path and an HTTP address. The first two name a file that must not exist at the end.
    for (const std::string& ingest : std::vector<std::string>{"file://" + stolen, stolen, "http://127.0.0.1:1/live"}) {
        SCOPED_TRACE(ingest);
        UseIngest(ingest);
        const int32_t id = Open("rtmp://127.0.0.1:1/app/a");
        ASSERT_GT(id, 0);
        EXPECT_EQ(MuxStarted().back(), id);
        EXPECT_EQ(bcast::EngineCountOutputs(), 1);
        RemoveAndWaitClosed(id);
    }
    // Two scripts and three URLs make five requests, so an unusable answer is not remembered and
    // the next channel tries again.
    EXPECT_EQ(Commands("restreaming.create").size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(stolen));
}

// Without settings there is nothing to fall back on, so the failed start puts the engine in a
// state where it is not ready and returns -1 for each open, even for a recording that needs no
// backend. Setting the format makes it ready again.
TEST_F(RestreamMode, WithoutSettingsAFailedSessionRefusesEveryOutputUntilTheNextFormat) {
    bcast::SetRestreamDefaultAddress("https://127.0.0.1:" + std::to_string(kvtest::FreeTcpPort()) +
                                     "/get_api_url?user=");
    EXPECT_EQ(Open("rtmp://127.0.0.1:1/app/a"), -1);
    EXPECT_FALSE(bcast::EngineReady());
    EXPECT_EQ(Open(folder_.File("rec.mp4")), -1);
    EXPECT_EQ(Open("rtmp://127.0.0.1:1/app/b"), -1);
    bcast::EngineSetFormat(kvtest::Format());
    EXPECT_TRUE(bcast::EngineReady());
    const int32_t recording = Open(folder_.File("rec.mp4"));
    ASSERT_GT(recording, 0);
    RemoveAndWaitClosed(recording);
}

TEST_F(RestreamMode, RemovingADestinationWhoseClientIsGoneReportsAnError) {
    UseRestreamSettings();
    kvtest::ChildProcess ingest;
    const int ingestPort = kvtest::StartRtmpListener(ingest, folder_.File("ingest.flv"));
    ASSERT_NE(ingestPort, 0);
    UseIngest(RtmpUrl(ingestPort));
    const int32_t id = Open("rtmp://127.0.0.1:1/app/a");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitState(id, 2, 10000));
    // Takes the client out of the shared state while the channel is still open, so the later
    // removal finds nobody to send its command through.
    std::shared_ptr<bcast::wss::client> client;
    {
        std::lock_guard<std::mutex> guard(bcast::Restreaming().lock);
        client = std::move(bcast::Restreaming().client);
    }
    client.reset();
    bcast::EngineRemoveOutput(id);
    // State 7 appears between 5 and 6: the removal reports the error and the output still closes.
    // The list is compared without a wait, so all three states must have been reported when
    // EngineRemoveOutput returns.
    EXPECT_EQ(StatesOf(id), (States{1, 2, 5, 7, 6}));
    EXPECT_TRUE(Commands("destination.remove").empty());
}

// The return value tells whether the call changed something: true when a session was started or
// ended, false when there was none to end or the same URL was already open. The request and
// command counts confirm that a false result sent nothing.
TEST_F(RestreamMode, SessionOpenRules) {
    // No session: ending one sends nothing.
    EXPECT_FALSE(bcast::RestreamSessionOpen(nullptr));
    EXPECT_TRUE(backend_.Events().empty());
    EXPECT_TRUE(backend_.Http().RecordedRequests().empty());

    const std::string url = backend_.SessionStartUrl() + "fixed-user";
    EXPECT_TRUE(bcast::RestreamSessionOpen(url.c_str()));
    EXPECT_FALSE(bcast::RestreamSessionOpen(url.c_str()));  // already open with this URL
    EXPECT_EQ(backend_.Http().RecordedRequests().size(), 1u);
    EXPECT_TRUE(bcast::RestreamSessionOpen(nullptr));
    ASSERT_TRUE(WaitCommands("session.destroy", 1));
    EXPECT_FALSE(bcast::RestreamSessionOpen(nullptr));
    EXPECT_EQ(Commands("session.destroy").size(), 1u);
}

// The session start runs under a lock of its own: a producer's audio never waits for it.
TEST_F(RestreamMode, AudioKeepsFlowingWhileASessionStartWaitsOnASilentBackend) {
    UseRestreamSettings();
    backend_.SetScript({{"handshake", "silent"}});
    // Opened before the session start so that an output is there for the audio queued during the
    // wait. A recording needs no session and is not held up by the silent backend.
    const int32_t recording = Open(folder_.File("rec.mp4"));
    ASSERT_GT(recording, 0);

    std::atomic<bool> done{false};
    std::atomic<int32_t> channel{0};
    std::thread opener([&] {
        channel = bcast::EngineOpenOutput(kvtest::Settings("rtmp://127.0.0.1:1/app/a"));
        done = true;
    });
    // Timing begins only after the backend has a connection, when the opening thread is known to
    // be inside the session start.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return backend_.Count("connection") == 1; }, std::chrono::seconds(10)));
    auto longest = std::chrono::steady_clock::duration::zero();
    int blocks = 0;
    while (!done) {
        const auto start = std::chrono::steady_clock::now();
        // Block times follow 30 blocks per second in whole milliseconds: blocks 0, 1, 2 and 3 come
        // at 0, 33, 66 and 100.
        QueueAudio(blocks, blocks * 100 / 3);
        bcast::EngineCountOutputs();
        // Keeps the slowest round instead of an average, so a single blocked call is enough to
        // fail the limit below.
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        ++blocks;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    opener.join();
    // Each round sleeps at least 10 ms, so more than 50 rounds mean the session start really
    // lasted over half a second. Without this a quick failure would pass the timing check while
    // proving nothing.
    EXPECT_GT(blocks, 50);
    EXPECT_LT(longest, std::chrono::milliseconds(100));
    ASSERT_GT(channel.load(), 0);  // then streamed directly
    RemoveAndWaitClosed(channel);
    RemoveAndWaitClosed(recording);
}

}  // namespace
