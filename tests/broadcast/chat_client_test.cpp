// The chat client against a scripted chat server and an HTTPS site on loopback.
#include "broadcast/chat/chat_client.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"

namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// The lines of a recording of framed chat lines ("line\n\0" each).
std::vector<std::string> Lines(const std::string& recorded) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = recorded.find(std::string("\n\0", 2), at)) != std::string::npos; at = end + 2)
        lines.push_back(recorded.substr(at, end - at));
    if (at < recorded.size()) lines.push_back("unframed: " + recorded.substr(at));
    return lines;
}

std::vector<std::string> WithoutKeepAlives(std::vector<std::string> lines) {
    std::erase(lines, "0 0 0 0 0");
    return lines;
}

std::vector<std::string> RepeatsMerged(std::vector<std::string> lines) {
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// The CPU time (clock ticks) the process's threads of that name have used.
long CpuTicksOfThreads(const std::string& name) {
    long ticks = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm != name) continue;
        const std::string stat = ReadAll((task.path() / "stat").string());
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 13; ++i) fields >> field;  // up to minflt..cmajflt
        long user = 0, system = 0;
        fields >> user >> system;
        ticks += user + system;
    }
    return ticks;
}

struct Tips {
    void Add(uint8_t kind, const std::map<std::wstring, std::wstring>& values) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(std::to_string(kind) + " " + WStringToMultiByte(values.at(L"u")) + " " +
                       WStringToMultiByte(values.at(L"tokens")) + " on " + name);
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }
    std::mutex lock;
    std::vector<std::string> seen;
};

class ChatClientNet : public ::testing::Test {
protected:
    void TearDown() override {
        if (client_) client_->Stop(), client_->Join(5000);
        g_chatClient = nullptr;
        client_.reset();
    }

    // Starts the chat server with its script; the fallback URL that reaches it.
    std::string StartChatServer(const std::string& script) {
        std::ofstream(folder_.File("script.json")) << script;
        if (!server_.Start({"/usr/bin/python3", kvtest::ToolPath("chat_server.py"), folder_.File("port"),
                            folder_.File("script.json"), folder_.File("lines")}))
            return "";
        const int port = kvtest::ReadPortFile(folder_.File("port"));
        return port > 0 ? "ws://127.0.0.1:" + std::to_string(port) + "/fcsl" : "";
    }

    void StartSite() {
        ASSERT_EQ(kvtest::RunCapture({"/bin/sh", kvtest::ToolPath("make_test_ca.sh"), folder_.Path().string()}), "");
        std::filesystem::create_directories(folder_.Path() / "site");
        ASSERT_TRUE(site_.Start(folder_.Path() / "site", folder_.Path() / "server.pem", folder_.Path() / "server.key"));
    }

    ChatEndpoints Endpoints(const std::string& fallback) {
        return {site_.Port() ? site_.Url("") : "", "chat.test", fallback, "vizor:pamlo",
                folder_.File("ca.pem")};
    }

    void StartClient(const std::string& user, const ChatEndpoints& endpoints) {
        client_ = std::make_unique<ChatClient>(user, endpoints, [this](uint8_t kind, const auto& values) {
            tips_.Add(kind, values);
        });
        g_chatClient = client_.get();
        ASSERT_TRUE(client_->Start());
    }

    std::vector<std::string> Recorded() { return Lines(ReadAll(folder_.File("lines"))); }

    bool Recorded(const std::string& line) {
        return kvtest::WaitUntil([&] {
            const auto lines = Recorded();
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    kvtest::ScratchFolder folder_;
    kvtest::ChildProcess server_;
    kvtest::HttpFixture site_;
    Tips tips_;
    std::unique_ptr<ChatClient> client_;
};

// The whole session: hello, login, the session id (only the first), lookups until an answer names
// the user as configured, the join, and one callback per tip; garbage changes nothing.
TEST_F(ChatClientNet, LogsInFindsTheRoomJoinsItAndReportsEachTip) {
    StartSite();
    site_.SetRoute("/_js/serverconfig.js", R"({"status": 200, "body": "var c = {\"chat_servers\":[]};"})");
    const std::string fallback = StartChatServer(R"([
        {"after": "1 0 0 20071025 0 vizor:pamlo", "send": ["00200 0", "00200 0 4711 0 0", "00200 0 999 0 0"]},
        {"after": "10 4711 0 1427304474 0 performer",
         "send": ["010010 222 0 0 0 %7B%22nm%22%3A%22performer%22%2C%22uid%22%3A222%7D"]},
        {"after": "10 4711 0 1427304474 0 performer",
         "send": ["010010 333 0 0 0 %7B%22nm%22%3A%22Performer%22%2C%22uid%22%3A333%7D"]},
        {"after": "51 4711 0 100000333 1", "send": [
            "garbage", "", "0042060108 1 2", "0042", "00004299 0 0 0 0 {\"tokens\":5,\"u\":[1,\"x\"]}",
            "0000426 0 0 0 0 %7B%22tokens%22%3A25%2C%22u%22%3A%5B7%2C%22fan_1%22%5D%7D",
            "0000426 0 0 0 0 %7B%22tokens%22%3A7%2C%22u%22%3A%5B7%2C%22J%C3%BCrgen%E7%8E%8B%22%5D%7D",
            "00426 0 0 0 0 {\"tokens\":x5,\"u\":[1,\"nobody\"]}",
            "00426 0 0 0 0 {\"tokens\":5}",
            "010010 {\"nm\":\"Performer\"}",
            "00200 0 1 2 3"],
         "send_binary": ["00426 0 0 0 0 {\"tokens\":\"100\",\"u\":[5,\"Big_Tipper\"]}"]}
    ])");
    ASSERT_NE(fallback, "");
    StartClient("Performer", Endpoints(fallback));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return tips_.Seen().size() == 3; })) << ::testing::PrintToString(Recorded());
    EXPECT_EQ(tips_.Seen(), (std::vector<std::string>{"6 fan_1 25 on chat client", "6 J\u00fcrgen\u738b 7 on chat client",
                                                      "6 Big_Tipper 100 on chat client"}));
    const auto lines = Recorded();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"fcsws_20180422", "0 0 0 0 0", "1 0 0 20071025 0 vizor:pamlo"}));
    // The lookup goes on every pass until an answer names "Performer": the answer for "performer"
    // (room 222) joined nothing.
    EXPECT_EQ(RepeatsMerged(WithoutKeepAlives(lines)),
              (std::vector<std::string>{"fcsws_20180422", "1 0 0 20071025 0 vizor:pamlo",
                                        "10 4711 0 1427304474 0 performer", "51 4711 0 100000333 1"}));
    EXPECT_GE(std::count(lines.begin(), lines.end(), "10 4711 0 1427304474 0 performer"), 2);
    // The server list came over verified HTTPS as the program; the origin names the site.
    const auto requests = site_.RecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/_js/serverconfig.js");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Kestrava");
    EXPECT_FALSE(requests[0].headers.contains("cookie"));
    EXPECT_NE(ReadAll(folder_.File("lines.request")).find("Origin: " + site_.Url("") + "\r\n"), std::string::npos)
        << ReadAll(folder_.File("lines.request"));
}

// After the server closed the connection no line leaves and the client waits idle (no busy
// loop) until it is stopped.
TEST_F(ChatClientNet, AfterTheServerClosedNothingIsSentAndTheClientIdles) {
    const std::string fallback = StartChatServer(R"([
        {"after": "1 0 0 20071025 0", "send": ["00200 0 4711 0 0"]},
        {"after": "10 4711 0", "close": true}
    ])");
    ASSERT_NE(fallback, "");
    StartClient("performer", Endpoints(fallback));
    ASSERT_EQ(server_.Wait(10000), 0);  // the client answered the close
    const auto atClose = Recorded();
    // An idle thread uses no measurable CPU time over a second; a loop that polls the closed
    // socket uses a good share of it even on a busy machine.
    const long ticks = CpuTicksOfThreads("chat client");
    std::this_thread::sleep_for(1s);  // the span the CPU time is measured over
    EXPECT_LE(CpuTicksOfThreads("chat client") - ticks, 3);
    EXPECT_EQ(Recorded(), atClose);
    EXPECT_EQ(WithoutKeepAlives(atClose), (std::vector<std::string>{"fcsws_20180422", "1 0 0 20071025 0 vizor:pamlo",
                                                                    "10 4711 0 1427304474 0 performer"}));
    client_->Stop();
    EXPECT_TRUE(client_->Join(2000));
}

TEST_F(ChatClientNet, TheStopEndsTheThreadWithin100MsWhileItWaitsInAPoll) {
    const std::string fallback = StartChatServer("[]");  // never answers
    ASSERT_NE(fallback, "");
    StartClient("performer", Endpoints(fallback));
    ASSERT_TRUE(Recorded("1 0 0 20071025 0 vizor:pamlo"));
    std::this_thread::sleep_for(50ms);  // let it settle into the poll after the login
    const auto start = std::chrono::steady_clock::now();
    client_->Stop();
    EXPECT_TRUE(client_->Join(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

// A site that fails, stalls or answers a list that yields no safe name leaves the fallback server.
TEST_F(ChatClientNet, ServerListFaultsTable) {
    StartSite();
    const struct {
        const char* why;
        std::string route;
    } cases[] = {
        {"no key", R"({"status": 200, "body": "var c = {\"servers\":[\"a\"]};"})"},
        {"hostile name", R"({"status": 200, "body": "{\"chat_servers\":[\"evil.example/x?\"]}"})"},
        {"an error page", R"({"status": 500, "body": "{\"chat_servers\":[\"a\"]}"})"},
        {"cut transfer", R"({"status": 200, "body": "{\"chat_servers\":[\"a\",\"b\"]}", "cut": 5})"},
        {"garbage", R"({"status": 200, "body": "\u0000\u00ff[\"]\"chat_servers\":[\"\"]"})"},
    };
    for (const auto& c : cases) {
        site_.SetRoute("/_js/serverconfig.js", c.route);
        EXPECT_EQ(ChatClient("u", Endpoints("ws://127.0.0.1:9/fcsl"), {}).GetServerUrl(), "ws://127.0.0.1:9/fcsl") << c.why;
    }
    site_.SetRoute("/_js/serverconfig.js", R"({"status": 200, "body": "{\"chat_servers\":[\"a\",\"b\",\"c\"]}"})");
    const std::string url = ChatClient("u", Endpoints("ws://127.0.0.1:9/fcsl"), {}).GetServerUrl();
    EXPECT_TRUE(url == "ws://a.chat.test:8080/fcsl" || url == "ws://b.chat.test:8080/fcsl" ||
                url == "ws://c.chat.test:8080/fcsl") << url;
    // A certificate the client does not trust gives no list.
    ChatEndpoints untrusted = Endpoints("ws://127.0.0.1:9/fcsl");
    untrusted.caFile.clear();
    EXPECT_EQ(ChatClient("u", untrusted, {}).GetServerUrl(), "ws://127.0.0.1:9/fcsl");
}

bool ThreadRuns(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) return true;
    }
    return false;
}

// A tip callback that holds the thread past the owner's bounded Join: the owner lets the thread go
// and destroys the client; the thread then finishes on what it still holds (AddressSanitizer saw
// it use the freed client before).
TEST_F(ChatClientNet, AClientDestroyedAfterAJoinThatTimedOutLeavesItsThreadWhole) {
    const std::string fallback = StartChatServer(R"([
        {"after": "1 0 0 20071025 0 vizor:pamlo", "send": ["00200 0 4711 0 0"]},
        {"after": "10 4711 0 1427304474 0 performer",
         "send": ["010010 333 0 0 0 %7B%22nm%22%3A%22performer%22%2C%22uid%22%3A333%7D"]},
        {"after": "51 4711 0 100000333 1", "send": [
            "00426 0 0 0 0 {\"tokens\":1,\"u\":[1,\"first\"]}",
            "00426 0 0 0 0 {\"tokens\":2,\"u\":[1,\"second\"]}"]}
    ])");
    ASSERT_NE(fallback, "");
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    client_ = std::make_unique<ChatClient>("performer", Endpoints(fallback), [&](uint8_t, const auto&) {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait_for(guard, 10s, [&] { return released; });
    });
    g_chatClient = client_.get();
    ASSERT_TRUE(client_->Start());
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, 10s, [&] { return entered; })) << ::testing::PrintToString(Recorded());
    }
    client_->Stop();
    EXPECT_FALSE(client_->Join(50));  // held in the callback: let go
    g_chatClient = nullptr;
    client_.reset();
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(kvtest::WaitUntil([] { return !ThreadRuns("chat client"); }, 5s));
}

TEST_F(ChatClientNet, AServerThatCannotBeReachedLeavesTheClientIdleUntilStopped) {
    StartClient("performer", Endpoints("ws://127.0.0.1:" + std::to_string(kvtest::FreeTcpPort()) + "/fcsl"));
    std::this_thread::sleep_for(500ms);  // the span the CPU time is measured over
    EXPECT_LE(CpuTicksOfThreads("chat client"), 3);
    const auto start = std::chrono::steady_clock::now();
    client_->Stop();
    EXPECT_TRUE(client_->Join(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace
