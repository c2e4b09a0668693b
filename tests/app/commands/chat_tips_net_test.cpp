// The application's chat client against the scripted chat server on loopback: started for the
// first active provider with a user, a tip shown on the real overlay, replaced by the settings
// command, and stopped with the application.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "app_fixture.h"
#include "base/address_settings.h"
#include "base/app_folders.h"
#include "base/notifier.h"
#include "base/protocol/codes.h"
#include "broadcast/chat/chat_client.h"
#include "tests/broadcast/process_fixtures.h"
#include "video/sources/source_kinds.h"

using namespace kestrava;

namespace {

struct SourceKinds {
    SourceKinds() { vcapture::RegisterSourceKinds(); }
};

// One scripted chat server (it serves one client, then ends).
struct ChatServer {
    // The "ws://" address it listens on; empty when it did not start.
    std::string Start(const std::string& script) {
        std::ofstream(folder.File("script.json")) << script;
        if (!process.Start({"/usr/bin/python3", kvtest::ToolPath("chat_server.py"), folder.File("port"),
                            folder.File("script.json"), folder.File("lines")}))
            return "";
        const int port = kvtest::ReadPortFile(folder.File("port"));
        return port > 0 ? "ws://127.0.0.1:" + std::to_string(port) + "/fcsl" : "";
    }
    // Whether the client sent a line starting with `prefix`, waiting for it up to 10 s.
    bool Received(const std::string& prefix) {
        return kvtest::WaitUntil([&] {
            std::stringstream s;
            s << std::ifstream(folder.File("lines"), std::ios::binary).rdbuf();
            return s.str().find(prefix) != std::string::npos;
        });
    }
    kvtest::ScratchFolder folder;
    kvtest::ChildProcess process;
};

// The session up to the room of `user` (session 4711, room 333), then `afterJoin` as sent lines.
std::string SessionScript(const std::string& user, const std::string& afterJoin) {
    return R"([
        {"after": "1 0 0 20071025 0", "send": ["00200 0 4711 0 0"]},
        {"after": "10 4711 0 1427304474 0 )" + user + R"(",
         "send": ["010010 333 0 0 0 %7B%22nm%22%3A%22)" + user + R"(%22%7D"]},
        {"after": "51 4711 0 100000333 1", "send": [)" + afterJoin + R"(]}
    ])";
}

struct ChatTipsNet : SourceKinds, kvtest::AppFixture {
    ChatTipsNet() : saved(GetAddressSettings()) {}
    ~ChatTipsNet() override {
        app.reset();
        SetAddressSettings(saved);
    }
    void ChatAt(const std::string& server) {
        AddressSettings settings = saved;
        settings.chatSite.clear();  // no server list: the fallback is the server
        settings.chatFallbackServer = server;
        SetAddressSettings(settings);
    }
    static NotifyProviderMap Watching(const std::string& user, bool active = true) {
        NotifyRule rule;
        rule.image = "img02";
        rule.text = "Thanks $NICK";
        rule.duration = 3000;
        NotifyProvider provider;
        provider.user = user;
        provider.active = active;
        provider.rules = {rule};
        return {{1, provider}};
    }

    AddressSettings saved;
};

// At start an active provider with a user starts the client; a tip in its room becomes one
// notification with the rule's picture, text, amount and duration.
TEST_F(ChatTipsNet, TheWatchedRoomsTipIsShownOnce) {
    ChatServer server;
    const std::string address = server.Start(
        SessionScript("performer", R"("0000426 0 0 0 0 %7B%22tokens%22%3A25%2C%22u%22%3A%5B7%2C%22fan_1%22%5D%7D")"));
    ASSERT_NE(address, "");
    ChatAt(address);
    app->InitChatNotifier();
    NotifyProviderMap providers = Watching("performer");
    providers[0] = Watching("", true).at(1);  // active but without a user: not watched, yet its rules count
    providers[0].rules[0].text = "provider 0";
    Project().SetProviders(providers);
    const size_t logFrom = kvtest::LogText().size();
    app->UpdateChatClient();
    ASSERT_NE(g_chatClient.load(), nullptr);

    // The items change after the log line.
    std::vector<vcapture::NotificationTemplate> items;
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        vcapture::getNotifier()->getItems(items);
        return items.size() == 3u && items[2].text == "25";
    }));
    EXPECT_EQ(items[0].text, home.DataFolder().string() + "/img02.gif");
    EXPECT_EQ(items[1].text, "provider 0");
    EXPECT_EQ(items[2].text, "25");
    vcapture::NotifierLayout layout;
    vcapture::getNotifier()->getLayout(layout);
    EXPECT_EQ(layout.mode, 1);
    EXPECT_EQ(layout.duration, 3000);
    EXPECT_EQ(kvtest::LogCount("Updating chat client\r\n", logFrom), 1);
    EXPECT_EQ(kvtest::LogCount("Finished updating chat client\r\n", logFrom), 1);
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification: $25, \"provider 0\"\r\n", logFrom), 1);
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification", logFrom), 1);
}

// The settings command stops the running client and starts one for the new user; settings
// without an active user leave none; the application's end stops the last one.
TEST_F(ChatTipsNet, TheSettingsCommandReplacesTheClientAndTheEndStopsIt) {
    // Every server starts before any client connects: a server started later would inherit the
    // open connection and keep it open past the client's close.
    ChatServer first, second, third;
    const std::string firstAddress = first.Start(SessionScript("performer", ""));
    const std::string secondAddress = second.Start(SessionScript("second", ""));
    const std::string thirdAddress = third.Start(SessionScript("performer", ""));
    ASSERT_NE(firstAddress, "");
    ASSERT_NE(secondAddress, "");
    ASSERT_NE(thirdAddress, "");
    ChatAt(firstAddress);
    Project().SetProviders(Watching("performer"));
    app->UpdateChatClient();
    ASSERT_TRUE(first.Received("51 4711 0 100000333 1"));
    // The client's thread and the threads it starts carry its name.
    const int oneClient = kvtest::ThreadsNamed("chat client");
    EXPECT_GE(oneClient, 1);

    ChatAt(secondAddress);
    NotifyProviderMap next = Watching("second");
    EXPECT_EQ(Command(CMD_SET_CHAT_SETTINGS, &next), 1);
    EXPECT_EQ(first.process.Wait(10000), 0);  // the first client closed its connection
    EXPECT_TRUE(second.Received("51 4711 0 100000333 1"));
    EXPECT_NE(g_chatClient.load(), nullptr);
    EXPECT_EQ(Project().GetProviders(), next);
    EXPECT_EQ(kvtest::ThreadsNamed("chat client"), oneClient);

    NotifyProviderMap inactive = Watching("second", false);
    EXPECT_EQ(Command(CMD_SET_CHAT_SETTINGS, &inactive), 1);
    EXPECT_EQ(second.process.Wait(10000), 0);
    EXPECT_EQ(g_chatClient.load(), nullptr);
    EXPECT_EQ(kvtest::ThreadsNamed("chat client"), 0);

    ChatAt(thirdAddress);
    NotifyProviderMap again = Watching("performer");
    EXPECT_EQ(Command(CMD_SET_CHAT_SETTINGS, &again), 1);
    ASSERT_TRUE(third.Received("51 4711 0 100000333 1"));
    view.SetActionHandler(nullptr, nullptr);
    view.SetCommandHandler(nullptr, nullptr);
    app.reset();
    EXPECT_EQ(third.process.Wait(10000), 0);
    EXPECT_EQ(g_chatClient.load(), nullptr);
    EXPECT_EQ(kvtest::ThreadsNamed("chat client"), 0);
}

// An overlay whose push holds the tip until the test lets it go: the only way a chat thread can
// overrun its stop, since every wait of the client itself ends on the stop.
class HeldNotifier final : public vcapture::INotifier {
public:
    void push() override {
        ++pushes;
        release.Wait();
    }
    void show(bool) override {}
    void setLayout(const vcapture::NotifierLayout&) override {}
    void getLayout(vcapture::NotifierLayout&) override {}
    void addItem(const vcapture::NotificationTemplate&) override {}
    void getItems(std::vector<vcapture::NotificationTemplate>& items) override { items.clear(); }
    bool removeItem(const vcapture::NotificationTemplate&) override { return false; }
    bool updateItem(const vcapture::NotificationTemplate&) override { return false; }

    std::atomic<int> pushes{0};
    platform::sys::Event release{true};
};

// A client held in a tip past the 3000 ms bound is logged and let go; the command returns once
// that tip is through, and nothing the client reads afterwards reaches the application.
TEST_F(ChatTipsNet, AClientThatOverrunsItsStopIsLetGoAndReachesNothingAfterwards) {
    ChatServer server;
    const std::string tip = R"("0000426 0 0 0 0 %7B%22tokens%22%3A25%2C%22u%22%3A%5B7%2C%22fan_1%22%5D%7D")";
    const std::string address = server.Start(SessionScript("performer", tip + ", " + tip));
    ASSERT_NE(address, "");
    ChatAt(address);
    app->InitChatNotifier();  // tips play once the overlay is set up, as a second after the start
    vcapture::INotifier* const real = vcapture::getNotifier();
    HeldNotifier held;
    vcapture::SetNotifier(&held);
    Project().SetProviders(Watching("performer"));
    const size_t logFrom = kvtest::LogText().size();
    app->UpdateChatClient();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return held.pushes == 1; }));

    const std::string overrun = "Thread \"chat client\" did not end within 3000 ms; detached\r\n";
    std::thread letter([&] {
        kvtest::WaitUntil([&] { return kvtest::LogCount(overrun, logFrom) == 1; }, std::chrono::seconds(20));
        held.release.Set();
    });
    NotifyProviderMap none;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Command(CMD_SET_CHAT_SETTINGS, &none), 1);
    const auto took = std::chrono::steady_clock::now() - start;
    letter.join();
    EXPECT_GE(took, std::chrono::milliseconds(3000));
    EXPECT_EQ(kvtest::LogCount(overrun, logFrom), 1);
    EXPECT_EQ(g_chatClient.load(), nullptr);
    // The thread let go ends on its own; the second tip it had read was dropped.
    EXPECT_TRUE(kvtest::WaitUntil([] { return kvtest::ThreadsNamed("chat client") == 0; }));
    EXPECT_EQ(held.pushes, 1);
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification", logFrom), 1);
    vcapture::SetNotifier(real);
}

}  // namespace
