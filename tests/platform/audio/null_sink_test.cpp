// Null sinks of our own on the private sound server (label pulse): loading, refusal, the
// streams playing on them, and clearing those whose owner is gone.
#include "platform/audio/null_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/run_program.h"
#include "tests/audio/pulse_test_support.h"
#include "tests/tools/wait_for.h"

using namespace platform::audio;
using namespace std::chrono_literals;

namespace {

// How many streams play on the named sink.
int StreamsOn(const std::string& sink) {
    // The stream rows name their sink by index, not by name, so the name is first looked up in the
    // sink rows: column 0 there is the index that column 1 of a stream row must equal.
    std::string index;
    for (const auto& row : audiotest::ShortList("sinks"))
        if (row.size() > 1 && row[1] == sink) index = row[0];
    int streams = 0;
    for (const auto& row : audiotest::ShortList("sink-inputs")) streams += row.size() > 1 && row[1] == index;
    return streams;
}

bool SinkExists(const std::string& name) {
    const std::vector<std::string> names = audiotest::SinkNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Silence played on a sink until the object ends.
class Player {
public:
    // On the server of the environment unless one is named.
    explicit Player(const std::string& sink, const std::string& server = {}) {
        // /dev/zero never runs out, so the stream lasts as long as the pacat process does.
        std::vector<std::string> args{"--playback", "--device=" + sink, "/dev/zero"};
        if (!server.empty()) args.push_back("--server=" + server);
        started_ = process_.Start("/usr/bin/pacat", args);
    }
    bool Started() const { return started_; }

private:
    platform::sys::PeerProcess process_;
    bool started_ = false;
};

class NullSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audiotest::HavePulse()) GTEST_SKIP() << "no private sound server (PULSE_SERVER)";
    }
    // Returns a copy taken under the lock, so a waiting test can poll while the callback appends.
    std::vector<bool> Events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    // The callback keeps a pointer to the fixture. The tests hold their sinks as locals of the
    // test body, which end before the fixture and its lock do.
    NullSink::PlayingCallback Record() {
        return [this](bool playing) {
            std::lock_guard<std::mutex> guard(lock_);
            events_.push_back(playing);
        };
    }

    // The process id keeps sink names of test runs sharing one server apart.
    std::string unique_ = std::to_string(getpid());
    std::mutex lock_;
    std::vector<bool> events_;
};

TEST_F(NullSinkTest, ASinkStaysUntilUnloadedAndASecondOfTheSameNameIsRefused) {
    const std::string name = "kv_null_" + unique_;
    std::string error;
    std::unique_ptr<NullSink> sink = NullSink::Load(name, {}, error);
    ASSERT_NE(sink, nullptr) << error;
    EXPECT_EQ(sink->MonitorName(), name + ".monitor");
    EXPECT_TRUE(SinkExists(name));
    // Counted while the first sink is loaded. The server can load a second sink of a taken name
    // under a changed one, which a lookup by name would miss; an unchanged count shows that no
    // such twin was left behind.
    const size_t sinks = audiotest::ShortList("sinks").size();
    std::unique_ptr<NullSink> twin = NullSink::Load(name, {}, error);
    EXPECT_EQ(twin, nullptr);
    EXPECT_NE(error.find("already on the sound server"), std::string::npos) << error;
    EXPECT_TRUE(SinkExists(name)) << "the refusal took the first one away";
    EXPECT_EQ(audiotest::ShortList("sinks").size(), sinks) << "the renamed twin stayed";
    EXPECT_EQ(NullSink::Load("kv bad name", {}, error), nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    sink->Unload();
    EXPECT_FALSE(SinkExists(name));
    sink->Unload();  // twice: nothing more
    sink.reset();
    EXPECT_FALSE(SinkExists(name));
}

TEST_F(NullSinkTest, PlayingStartsWithTheFirstStreamAndStopsWhenTheLastHasGone) {
    std::string error;
    std::unique_ptr<NullSink> sink = NullSink::Load("kv_playing_" + unique_, Record(), error);
    ASSERT_NE(sink, nullptr) << error;
    {
        // Held by pointer so that it can be ended before the second player, which lives until the
        // end of this block.
        auto first = std::make_unique<Player>(sink->Name());
        ASSERT_TRUE(first->Started());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Events().size() == 1; }, 10s));
        Player second(sink->Name());
        ASSERT_TRUE(second.Started());
        // Both streams must be on the server before the first one ends. Otherwise the sink could
        // be empty for a moment, and a stop event would then be correct.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return StreamsOn(sink->Name()) == 2; }, 10s));
        first.reset();
        // This wait is meant to run out: for a full second no event may join the single "true"
        // recorded so far.
        EXPECT_FALSE(kvtest::WaitUntil([&] { return Events().size() > 1; }, 1s)) << "stopped while one plays";
    }
    // The second player ended with the block above, so the sink has lost its last stream and the
    // "false" event is due.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Events().size() == 2; }, 10s));
    EXPECT_EQ(Events(), (std::vector<bool>{true, false}));
    // A stream on another sink is none of ours.
    Player other("kv_test_sink");
    ASSERT_TRUE(other.Started());
    EXPECT_FALSE(kvtest::WaitUntil([&] { return Events().size() > 2; }, 1s));
}

// A sound server of this test alone, which it can end mid-stream.
class OwnServer {
public:
    OwnServer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-own-pulse-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        address_ = "unix:" + (folder_ / "native").string();
        // With -n the server skips its default startup script and loads just the socket module
        // named here. Anonymous access lets clients in without a shared cookie, and the idle time
        // of -1 keeps the server up while nobody is connected.
        process_.Start("/usr/bin/pulseaudio",
                       {"--daemonize=no", "--exit-idle-time=-1", "--system=false", "--use-pid-file=false", "-n",
                        "--log-target=stderr", "--log-level=0",
                        "--load=module-native-protocol-unix socket=" + (folder_ / "native").string() +
                            " auth-anonymous=1"},
                       {{}, true});
    }
    ~OwnServer() {
        // The server is ended before its folder, which holds the socket, is removed. After End()
        // this is a second call.
        process_.KillGroup();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Readiness is judged by the socket file appearing in the folder, for up to 10 seconds.
    bool Answers() const {
        return kvtest::WaitUntil([&] { return std::filesystem::exists(folder_ / "native"); }, 10s);
    }
    const std::string& Address() const { return address_; }
    void End() { process_.KillGroup(); }

private:
    std::filesystem::path folder_;
    std::string address_;
    platform::sys::PeerProcess process_;
};

TEST_F(NullSinkTest, AServerThatGoesAwayMidStreamEndsThePlayingAndUnloadReturns) {
    OwnServer server;
    ASSERT_TRUE(server.Answers());
    const std::string saved = getenv("PULSE_SERVER");
    // Load takes no server address, so the environment points to the test's own server just for
    // that call. It is restored before the assertion, so a failed load cannot leave later tests on
    // the wrong server; the player gets the address as an argument instead.
    setenv("PULSE_SERVER", server.Address().c_str(), 1);
    std::string error;
    std::unique_ptr<NullSink> sink = NullSink::Load("kv_gone_" + unique_, Record(), error);
    setenv("PULSE_SERVER", saved.c_str(), 1);
    ASSERT_NE(sink, nullptr) << error;
    Player player(sink->Name(), server.Address());
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Events().size() == 1; }, 10s));
    server.End();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Events().size() == 2; }, 10s));
    EXPECT_EQ(Events(), (std::vector<bool>{true, false}));
    // The sink's server is gone by now, so Unload has nobody to answer it. The bound catches an
    // Unload that waits for a reply.
    const auto before = std::chrono::steady_clock::now();
    sink->Unload();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

TEST_F(NullSinkTest, StaleSinksOfThePrefixGoAndAllOthersStay) {
    const std::string prefix = "kv_stale_" + unique_ + "_";
    std::string error;
    std::unique_ptr<NullSink> dead = NullSink::Load(prefix + "dead", {}, error);
    std::unique_ptr<NullSink> alive = NullSink::Load(prefix + "alive", {}, error);
    std::unique_ptr<NullSink> foreign = NullSink::Load("kv_foreign_" + unique_ + "_dead", {}, error);
    ASSERT_TRUE(dead && alive && foreign) << error;
    std::vector<std::string> asked;
    // The callback answers whether a sink's owner is gone; here a name ending in "dead" counts as
    // such. Of the three sinks, "dead" is asked about and removed, "alive" is asked about and
    // kept, and the foreign one is never asked about although it also ends in "dead", which gives
    // 1 removed and 2 asked.
    const int removed = RemoveStaleNullSinks(prefix, [&](const std::string& name) {
        asked.push_back(name);
        // The length check comes first because size() - 4 would wrap around for a shorter name.
        return name.size() >= 4 && name.compare(name.size() - 4, 4, "dead") == 0;
    });
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(SinkExists(prefix + "dead"));
    EXPECT_TRUE(SinkExists(prefix + "alive"));
    EXPECT_TRUE(SinkExists("kv_foreign_" + unique_ + "_dead"));
}

}  // namespace
