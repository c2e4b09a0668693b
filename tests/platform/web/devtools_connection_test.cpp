// The DevTools connection against a fake Chromium: the test holds the far ends of the two
// socket pairs and writes and reads the raw pipe bytes itself.
#include "platform/web/devtools_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/debug_output.h"
#include "tests/tools/wait_for.h"

using namespace std::chrono_literals;
using namespace std::string_literals;
using platform::web::DevToolsConnection;
using platform::web::DevToolsMessage;
using platform::web::DevToolsReply;
using platform::web::Json;

namespace {

// SetUp hands one end of each socket pair to the connection and keeps the other, so a test can
// play the browser. The two handlers and the debug output receiver append to the lists under
// lock_, since they may run on another thread than the test. Tests read the lists through copies.
class FakePeer : public ::testing::Test {
protected:
    void SetUp() override {
        int toUs[2], fromUs[2];
        // Stream sockets keep no message boundaries, just like pipes, so only the NUL bytes
        // separate messages.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toUs), 0);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromUs), 0);
        peerWrite_ = toUs[1];
        peerRead_ = fromUs[1];
        platform::sys::SetDebugOutputReceiver([this](const std::string& text) {
            std::lock_guard<std::mutex> guard(lock_);
            notes_.push_back(text);
        });
        // The connection takes over both descriptors and closes them itself. The last argument
        // bounds a message at 1024 bytes, which the oversized case passes with 2000.
        connection_ = std::make_unique<DevToolsConnection>(
            toUs[0], fromUs[0],
            [this](DevToolsMessage&& event) {
                std::lock_guard<std::mutex> guard(lock_);
                events_.push_back(event.method);
            },
            [this](const std::string& why) {
                std::lock_guard<std::mutex> guard(lock_);
                broken_.push_back(why);
            },
            1024);
        ASSERT_TRUE(connection_->Start());
    }
    void TearDown() override {
        // The connection goes first, while the lists, the lock and the receiver its callbacks use
        // still exist. The receiver holds this, so it must be cleared before the fixture is gone.
        connection_.reset();
        platform::sys::SetDebugOutputReceiver({});
        ::close(peerWrite_);
        ::close(peerRead_);
    }

    void PeerSends(const std::string& bytes) { ASSERT_EQ(::write(peerWrite_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // The next command the connection wrote, without its NUL.
    Json PeerReceives() {
        std::string text;
        // Read byte by byte, so nothing of a following command is swallowed. The read blocks until
        // a NUL or the end of the stream.
        char c;
        while (::read(peerRead_, &c, 1) == 1 && c != '\0') text += c;
        return Json::parse(text);
    }
    // Calls on another thread, so the test can play the peer meanwhile.
    std::future<DevToolsReply> CallLater(const std::string& method, uint32_t timeoutMs = 10000) {
        // The method and timeout are copied, as the caller's string may be gone when the thread
        // runs. A future from std::async waits in its destructor, so a dropped one holds the test
        // until Call returns.
        return std::async(std::launch::async, [=, this] { return connection_->Call(method, Json::object(), "", timeoutMs); });
    }
    std::vector<std::string> Events() { std::lock_guard<std::mutex> g(lock_); return events_; }
    std::vector<std::string> Broken() { std::lock_guard<std::mutex> g(lock_); return broken_; }
    std::vector<std::string> Notes() { std::lock_guard<std::mutex> g(lock_); return notes_; }

    int peerWrite_ = -1;
    int peerRead_ = -1;
    std::unique_ptr<DevToolsConnection> connection_;
    std::mutex lock_;
    std::vector<std::string> events_, broken_, notes_;
};

TEST_F(FakePeer, AnAnswerSplitOverReadsReachesItsCommandAndEventsTheirHandler) {
    auto reply = CallLater("Browser.getVersion");
    const Json command = PeerReceives();
    EXPECT_EQ(command["method"], "Browser.getVersion");
    // The id comes from the command just read, so the test does not depend on how the connection
    // numbers them.
    const std::string answer = R"({"id":)" + std::to_string(command["id"].get<int>()) + R"(,"result":{"product":"P"}})";
    PeerSends(answer.substr(0, 5));
    // The first piece was only {"id" and the rest follows here. The s suffix keeps the NUL, which
    // a plain literal would lose when turned into a string.
    PeerSends(answer.substr(5) + "\0"s);
    const DevToolsReply got = reply.get();
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.result["product"], "P");
    // Two events and an answer to nobody in one read.
    PeerSends(R"({"method":"A.one"})" "\0"s R"({"id":999,"result":{}})" "\0"s R"({"method":"B.two","params":{}})" "\0"s);
    // The answer with id 999 lies between the two events, so B.two arriving shows that reading
    // went on past it.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Events().size() == 2; }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"A.one", "B.two"}));
    EXPECT_FALSE(connection_->Broken());
}

TEST_F(FakePeer, AnswersToUnknownIdsAreNotedOnceAndChangeNothing) {
    // Both strays are written ahead of the real answer on the same stream. Once the reply is there
    // they have been handled, so the notes can be checked without waiting.
    PeerSends(R"({"id":500,"result":{}})" "\0"s R"({"id":501,"error":{"message":"x"}})" "\0"s);
    auto reply = CallLater("Target.getTargets");
    const Json command = PeerReceives();
    PeerSends(R"({"id":)" + std::to_string(command["id"].get<int>()) + R"(,"error":{"message":"refused"}})" "\0"s);
    const DevToolsReply got = reply.get();
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, "refused");
    EXPECT_EQ(Notes().size(), 1u);
    EXPECT_NE(Notes().front().find("500"), std::string::npos);
    EXPECT_FALSE(connection_->Broken());
}

TEST_F(FakePeer, BadInputBreaksTheConnectionCleanlyAndFailsWhatWaits) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // The garbage is a complete message with its NUL. The oversized text has none, so the bound
    // must also hold for a message still unfinished. Empty bytes stand for the peer closing.
    for (const Case& c : {Case{"garbage", "\xff\xfe garbage\0"s, "not DevTools JSON"},
                          Case{"oversized", std::string(2000, 'x'), "larger than"},
                          Case{"peer gone", "", "closed its end"}}) {
        SCOPED_TRACE(c.name);
        // A broken connection stays broken, so each case builds a new one. The lists are cleared
        // only after the old connection is gone and can no longer write to them.
        TearDown();
        events_.clear(), broken_.clear(), notes_.clear();
        SetUp();
        auto waiting = CallLater("Page.enable");
        // Taking the command off the socket makes sure that Call is already waiting when the
        // connection breaks.
        PeerReceives();
        if (c.bytes.empty()) {
            ::close(peerWrite_);
            // Puts a valid descriptor back, so that TearDown does not close a number that is
            // already closed or belongs to something else by then.
            peerWrite_ = ::open("/dev/null", O_WRONLY);
        } else {
            PeerSends(c.bytes);
        }
        ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready) << "the waiting command fails at once";
        const DevToolsReply got = waiting.get();
        EXPECT_FALSE(got.ok);
        EXPECT_NE(got.error.find(c.why), std::string::npos) << got.error;
        // The waiting command may be failed before the handler is called, hence the wait.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Broken().size() == 1; }));
        EXPECT_EQ(Broken().front(), got.error);
        EXPECT_EQ(Notes().size(), 1u) << "said once";
        EXPECT_TRUE(connection_->Broken());
        EXPECT_EQ(connection_->Error(), got.error);
        // Later commands fail at once, and the handler is not told again.
        EXPECT_FALSE(connection_->Call("Page.enable", Json::object(), "", 10000).ok);
        EXPECT_FALSE(connection_->Send("Page.enable", Json::object(), ""));
        EXPECT_EQ(Broken().size(), 1u);
    }
}

TEST_F(FakePeer, ACommandWithoutAnswerTimesOutAndItsLateAnswerIsUnknown) {
    const auto before = std::chrono::steady_clock::now();
    auto reply = CallLater("Page.navigate", 200);
    const Json command = PeerReceives();
    const DevToolsReply got = reply.get();
    EXPECT_FALSE(got.ok);
    EXPECT_NE(got.error.find("Page.navigate"), std::string::npos) << got.error;
    // Well above the 200 ms asked for but below the default of 10 seconds, so it shows that the
    // given timeout counts.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    // Nobody waits for this id any more, so the answer is noted like one to an unknown id.
    PeerSends(R"({"id":)" + std::to_string(command["id"].get<int>()) + R"(,"result":{}})" "\0"s);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Notes().size() == 1; }));
    EXPECT_FALSE(connection_->Broken());
}

TEST_F(FakePeer, ClosingFailsWhatWaitsWithoutCallingItBroken) {
    auto waiting = CallLater("Page.enable");
    PeerReceives();
    connection_->Close();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(waiting.get().ok);
    // The handler hears of failures, not of a close that was asked for.
    EXPECT_TRUE(Broken().empty());
    connection_->Close();  // twice
    // Our ends are closed: the peer reads the end.
    char c;
    // PeerReceives already took the whole command with its NUL, so no bytes are left and 0 means
    // the end of the stream.
    EXPECT_EQ(::read(peerRead_, &c, 1), 0);
}

}  // namespace
