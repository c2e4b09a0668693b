// Usage analytics against the loopback HTTP fixture: what one POST carries, the events the
// application queues, nothing while quitting, the sender's bounded wait at the end, the client id
// across runs and the services staying off without their settings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/services/analytics.h"
#include "app/services/net_services.h"
#include "base/registry.h"
#include "base/system_helpers.h"
#include "broadcast/service_catalogue.h"
#include "tests/app/commands/app_fixture.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"

namespace {

using kestrava::AnalyticsEvent;
using kestrava::CAnalytics;
using Clock = std::chrono::steady_clock;

const AnalyticsEvent kIdentity{
    .trackingId = "UA-1234-5", .clientId = "c1d2-e3", .appName = "Kestrava", .appVersion = "10.2.9"};
constexpr char kFixedFields[] = "v=1&t=event&tid=UA-1234-5&cid=c1d2-e3&an=Kestrava&av=10.2.9";

struct AnalyticsNet : kvtest::AppFixture {
    AnalyticsNet() {
        folder = std::filesystem::temp_directory_path() /
                 ("kv-analytics-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(collector.Start(folder));
    }
    ~AnalyticsNet() override { std::filesystem::remove_all(folder); }

    // The bodies received so far; the sender is discarded first, so every request has ended.
    std::vector<std::string> BodiesAfter(std::unique_ptr<CAnalytics>& sender) {
        sender.reset();
        std::vector<std::string> bodies;
        for (const auto& request : collector.RecordedRequests()) bodies.push_back(request.body);
        return bodies;
    }
    std::unique_ptr<CAnalytics> Sender() { return std::make_unique<CAnalytics>(collector.Url(""), kIdentity); }

    std::filesystem::path folder;
    kvtest::HttpFixture collector;
};

TEST_F(AnalyticsNet, OneEventIsOneFormPostToCollect) {
    auto sender = Sender();
    ASSERT_TRUE(sender->SendEvent("session", "start", "10.2.9"));
    sender.reset();
    const auto requests = collector.RecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/collect");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Kestrava");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers.at("content-length"), std::to_string(requests[0].body.size()));
    EXPECT_EQ(requests[0].body, std::string(kFixedFields) + "&ec=session&ea=start&el=10.2.9");
}

TEST_F(AnalyticsNet, EventsTable) {
    const struct {
        const char* category;
        const char* action;
        const char* label;
        const char* tail;
    } cases[] = {
        {"session", "ping", "", "&ec=session&ea=ping"},
        {"session", "normalExit", "", "&ec=session&ea=normalExit"},
        {"stream", "Custom RTMP", "a b&c", "&ec=stream&ea=Custom+RTMP&el=a+b%26c"},
        {"stream", "Service", "rtmp://h:1935/?x=1", "&ec=stream&ea=Service&el=rtmp%3A%2F%2Fh%3A1935%2F%3Fx%3D1"},
    };
    auto sender = Sender();
    for (const auto& c : cases) ASSERT_TRUE(sender->SendEvent(c.category, c.action, c.label));
    auto bodies = BodiesAfter(sender);
    // One thread each: they may arrive in any order.
    std::sort(bodies.begin(), bodies.end());
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(std::string(kFixedFields) + c.tail);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bodies, expected);
}

TEST_F(AnalyticsNet, TheQueueIsDrainedWithCustomAddressesCutAndEmptyFieldsDropped) {
    kvtest::RecordingStreamer streamer;
    streamer.states.assign(4, 0);
    streamer.flags.assign(4, 0);
    app->AttachStreamer(std::shared_ptr<bcast::IStreamer>(&streamer, [](bcast::IStreamer*) {}));
    StreamChannel channel;
    channel.serviceIndex = kCustomServiceIndex;
    channel.url = "rtmp://user:secret@live.example.net:1935/app/streamkey";
    channel.streamIndex = 1;
    ASSERT_TRUE(app->StartChannelStream(channel));
    app->AttachStreamer(nullptr);
    app->QueueAnalyticsEvent("", "action", nullptr);
    app->QueueAnalyticsEvent("category", "", "label");
    app->QueueAnalyticsEvent("session", "ping", nullptr);

    auto sender = Sender();
    kestrava::SendQueuedAnalytics(*app, *sender);
    kestrava::CApp::AnalyticsEvent left;
    EXPECT_FALSE(app->TakeAnalyticsEvent(left)) << "one call drains the whole queue";
    auto bodies = BodiesAfter(sender);
    std::sort(bodies.begin(), bodies.end());
    const std::string custom = kestrava::FormEncode(FindServiceInfo(kCustomServiceIndex)->displayName);
    EXPECT_EQ(bodies, (std::vector<std::string>{
                          std::string(kFixedFields) + "&ec=session&ea=ping",
                          std::string(kFixedFields) + "&ec=stream&ea=" + custom + "&el=rtmp%3A%2F%2Flive.example.net%3A1935",
                      }));
}

TEST_F(AnalyticsNet, NothingIsSentWhileQuittingAndTheQueueStays) {
    app->QueueAnalyticsEvent("session", "ping", nullptr);
    app->Quit();
    auto sender = Sender();
    kestrava::SendQueuedAnalytics(*app, *sender);
    EXPECT_TRUE(BodiesAfter(sender).empty());
    kestrava::CApp::AnalyticsEvent left;
    ASSERT_TRUE(app->TakeAnalyticsEvent(left));
    EXPECT_EQ(left.action, "ping");
}

// A collector that never answers holds the end of the run for a bounded time only.
TEST_F(AnalyticsNet, TheEndWaitsBoundedForAStalledRequest) {
    collector.SetRoute("/collect", R"({"stall": true})");
    auto sender = Sender();
    ASSERT_TRUE(sender->SendEvent("session", "normalExit", ""));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return collector.Requests().size() == 1; }, std::chrono::milliseconds(10000)));
    const size_t logFrom = kvtest::LogText().size();
    const auto start = Clock::now();
    sender.reset();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(seconds, 2.5);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(kvtest::LogCount("Analytics request did not end within 3000 ms; left to end by itself", logFrom), 1);
}

TEST_F(AnalyticsNet, ARefusedOrGarbledCollectorLosesTheEventQuietly) {
    collector.SetRoute("/collect", R"({"status": 500, "body": "\u0000garbage"})");
    auto sender = Sender();
    EXPECT_TRUE(sender->SendEvent("session", "ping", ""));
    EXPECT_EQ(BodiesAfter(sender).size(), 1u);
    // Nobody listens at all.
    auto nowhere = std::make_unique<CAnalytics>("http://127.0.0.1:1", kIdentity);
    EXPECT_TRUE(nowhere->SendEvent("session", "ping", ""));
    nowhere.reset();
}

// The hooks the program gets: the client id is made once and kept, so two runs report the same.
TEST_F(AnalyticsNet, TheClientIdIsTheSameAcrossRuns) {
    DeleteRegistryValue(kRegClientId);
    kestrava::NetServicesSetup setup{.addresses = {.analyticsCollector = collector.Url(""), .analyticsTrackingId = "UA-1-2"},
                                     .runningVersion = PackFileVersion(10, 2, 9, 4)};
    for (int run = 0; run < 2; ++run) {
        kestrava::AppServices services;
        kestrava::InstallNetServices(services, appView, setup);
        ASSERT_TRUE(services.sendAnalytics && services.sendQueuedAnalytics && services.stopAnalytics);
        services.sendAnalytics("session", "start", "10.2.9");
        services.stopAnalytics();
        services.sendAnalytics("session", "ping", "");  // after the stop: dropped
    }
    const auto requests = collector.RecordedRequests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string cid = ReadRegistryString(kRegClientId);
    EXPECT_EQ(cid.size(), 36u) << cid;
    for (const auto& request : requests)
        EXPECT_EQ(request.body, "v=1&t=event&tid=UA-1-2&cid=" + cid + "&an=Kestrava&av=10.2.9&ec=session&ea=start&el=10.2.9");
}

TEST_F(AnalyticsNet, WithoutTheirSettingsTheServicesStayOff) {
    const AddressSettings cases[] = {
        {},
        {.analyticsCollector = collector.Url("")},  // no property id
        {.analyticsTrackingId = "UA-1-2"},
    };
    for (const auto& addresses : cases) {
        kestrava::AppServices services;
        kestrava::InstallNetServices(services, appView, {.addresses = addresses});
        EXPECT_FALSE(services.sendAnalytics || services.sendQueuedAnalytics || services.stopAnalytics);
        EXPECT_FALSE(services.checkForUpdate);
    }
    EXPECT_TRUE(collector.Requests().empty());
}

}  // namespace
