// The channel commands against a recording broadcaster: starting and stopping a channel's stream
// when it is switched on or off, the state and flag mappings, the counters and the usage event.
#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "base/text.h"
#include "broadcast/service_catalogue.h"

using namespace kestrava;
using kvtest::AppFixture;

namespace {

struct ChannelFixture : AppFixture {
    ChannelFixture() {
        Project().channels.resize(3);
        for (int32_t i = 0; i < 3; ++i) {
            Project().channels[size_t(i)].streamIndex = 10 + i;
            Project().channels[size_t(i)].active = 0;
        }
        streamer.states.assign(14, 0);
        streamer.flags.assign(14, 0);
        app->AttachStreamer(std::shared_ptr<bcast::IStreamer>(&streamer, [](bcast::IStreamer*) {}));
    }
    ~ChannelFixture() override { app->AttachStreamer(nullptr); }

    bool SetActive(int32_t index, bool on) {
        ChannelQuery query;
        query.index = index;
        query.channel = Project().channels[size_t(index)];
        query.channel.active = on ? 1 : 0;
        return Command(CMD_SET_CHANNEL, &query) == 1;
    }

    kvtest::RecordingStreamer streamer;
};

TEST_F(ChannelFixture, SwitchingAChannelStartsOrStopsItsStreamWhileStreaming) {
    Project().channels[1].serviceIndex = 0;
    ASSERT_TRUE(SetActive(1, true));
    ASSERT_TRUE(SetActive(1, true));
    ASSERT_TRUE(SetActive(1, false));
    ASSERT_TRUE(SetActive(1, false));
    EXPECT_EQ(streamer.calls, (std::vector<std::string>{"start 11", "stop 11 keep"}));

    // Not streaming: nothing starts or stops, the channel is stored all the same.
    streamer.anyActive = false;
    streamer.calls.clear();
    ASSERT_TRUE(SetActive(2, true));
    ASSERT_TRUE(SetActive(2, false));
    EXPECT_TRUE(streamer.calls.empty());
    EXPECT_EQ(Project().channels[2].active, 0);
}

TEST_F(ChannelFixture, StartingAChannelQueuesItsUsageEventWithOnlyTheAddressOrigin) {
    const ServiceInfo* custom = FindServiceInfo(kCustomServiceIndex);
    ASSERT_NE(custom, nullptr);
    Project().channels[0].serviceIndex = kCustomServiceIndex;
    Project().channels[0].url = "rtmp://user:secret@live.example.net:1935/app/streamkey";
    Project().channels[1].serviceIndex = 0;
    Project().channels[2].serviceIndex = 99;
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(SetActive(i, true));

    CApp::AnalyticsEvent event;
    ASSERT_TRUE(app->TakeAnalyticsEvent(event));
    EXPECT_EQ(event.category, "stream");
    EXPECT_EQ(event.action, custom->displayName);
    EXPECT_EQ(event.label, "rtmp://live.example.net:1935");
    ASSERT_TRUE(app->TakeAnalyticsEvent(event));
    EXPECT_EQ(event.action, FindServiceInfo(0)->displayName);
    EXPECT_EQ(event.label, "");
    EXPECT_FALSE(app->TakeAnalyticsEvent(event)) << "a service outside the catalogue is not reported";
    // The stream starts either way.
    EXPECT_EQ(streamer.calls, (std::vector<std::string>{"start 10", "start 11", "start 12"}));
}

TEST_F(ChannelFixture, StatesAndFlagsAreTranslatedBothWays) {
    struct Case {
        int32_t ui;
        int32_t streamer;  // 0: nothing set
    } const setCases[] = {{1, 1}, {2, 2}, {3, 0}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {0, 0}, {9, 0}};
    for (const Case& c : setCases) {
        streamer.calls.clear();
        ChannelStateChange change{1, c.ui};
        EXPECT_EQ(Command(CMD_SET_CHANNEL_STATE, &change), 1);
        std::vector<std::string> expected;
        // A stream set closed stops its engine output first: it must not go on sending unseen.
        if (c.streamer == kStreamClosed) expected.push_back("stop 11 keep");
        if (c.streamer) expected.push_back("state 11 " + std::to_string(c.streamer));
        EXPECT_EQ(streamer.calls, expected) << "ui state " << c.ui;
    }

    const std::pair<int32_t, int32_t> getCases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5},
                                                    {5, 6}, {6, 7}, {7, 8}, {8, 0}};
    for (const auto& [state, ui] : getCases) {
        streamer.states[12] = state;
        ChannelState reported;
        reported.index = 2;
        reported.flags = 99;
        EXPECT_EQ(Command(CMD_GET_CHANNEL_STATE, &reported), 1);
        EXPECT_EQ(reported.state, ui) << "streamer state " << state;
        EXPECT_EQ(reported.message, "status 12");
    }

    // The text keeps at most 1023 characters, however many bytes each takes.
    for (const std::string& character : {std::string("a"), std::string("\xC3\xA9"), std::string("\xF0\x9F\x8E\xA5")}) {
        streamer.statusText.clear();
        for (int i = 0; i < 1500; ++i) streamer.statusText += character;
        ChannelState reported;
        reported.index = 2;
        Command(CMD_GET_CHANNEL_STATE, &reported);
        EXPECT_EQ(text::CountCodePoints(reported.message), 1023u) << character.size() << "-byte characters";
        EXPECT_EQ(reported.message.size(), 1023u * character.size());
    }
    streamer.statusText.clear();

    const std::pair<uint32_t, uint32_t> flagCases[] = {{1, 2}, {2, 1}, {4, 4}, {7, 7}, {8, 0}};
    for (const auto& [flags, ui] : flagCases) {
        streamer.flags[10] = flags;
        ChannelState reported;
        reported.index = 0;
        Command(CMD_GET_CHANNEL_STATE, &reported);
        EXPECT_EQ(reported.flags, ui) << "streamer flags " << flags;
    }
}

TEST_F(ChannelFixture, ActiveStreamsAreCountedByState) {
    streamer.states = {0, 1, 2, 3, 4, 5, 6, 7};
    int32_t count = 0;
    EXPECT_EQ(Command(CMD_COUNT_ACTIVE_STREAMS, &count), 1);
    EXPECT_EQ(count, 4);
    uint8_t streaming = 0;
    Command(CMD_IS_STREAMING, &streaming);
    EXPECT_EQ(streaming, 1);
}

TEST_F(ChannelFixture, RemovingAChannelStopsItsStreamFirstAndKeepsTheEntry) {
    int32_t index = 1;
    EXPECT_EQ(Command(CMD_REMOVE_CHANNEL, &index), 1);
    EXPECT_EQ(streamer.calls, (std::vector<std::string>{"stop 11 keep"}));
    ASSERT_EQ(Project().channels.size(), 2u);
    EXPECT_EQ(Project().channels[1].streamIndex, 12);
}

}  // namespace
