// From channels and presets to what the broadcaster takes: address joining, the common frame
// rate, option flattening, the restream summary, and the stream starter end to end on a
// scripted broadcaster.
#include "app/commands/stream_settings.h"

#include <algorithm>
#include <clocale>
#include <thread>

#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "broadcast/preset_store.h"
#include "broadcast/url_mask.h"
#include "scripted_streamer.h"
#include "tests/tools/wait_for.h"

using namespace kestrava;
using kvtest::ScriptedStreamer;

namespace {

TEST(StreamSettings, UrlAndKeyAreJoinedWithOneSlash) {
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"rtmp://host/app", "key", "rtmp://host/app/key"},
        {"rtmp://host/app/", "key", "rtmp://host/app/key"},
        {"rtmp://host/app", "", "rtmp://host/app"},
        {"", "key", "/key"},  // an empty URL does not end with a slash
        // No host: the key stays behind a slash of its own, where the mask finds it.
        {"rtmp://", "LeakedStreamKey42", "rtmp:///LeakedStreamKey42"},
        {"rtmp:///", "key", "rtmp:///key"},
        {"", "", ""},
    };
    for (const auto& [url, key, joined] : rows) EXPECT_EQ(JoinStreamUrl(url, key), joined) << url << " + " << key;
}

// The rates are compared as hundredths: 25 and 60 give 6000/100, while 24 and 25 stay under the
// floor and give 3000/100. A single 29.97 is also lifted to 3000, and so is a set with no counted
// channel.
TEST(StreamSettings, TheStreamerRateIsTheHighestActivePresetRateWithAFloorOf30) {
    struct Row {
        std::vector<float> rates;  // one active channel with a URL each
        int64_t numerator;
    };
    const Row rows[] = {{{25.0f, 60.0f}, 6000}, {{24.0f, 25.0f}, 3000}, {{29.97f}, 3000}, {{}, 3000}, {{50.0f}, 5000}};
    for (const Row& row : rows) {
        std::vector<StreamChannel> channels;
        // Default-made presets must each carry a different sid. If two shared one, the lookup
        // below would return the 25 preset for both channels of the first row and the result would
        // be 3000 instead of 6000.
        std::vector<StreamPreset> presets(row.rates.size());
        for (size_t i = 0; i < row.rates.size(); ++i) {
            presets[i].frameRate = row.rates[i];
            // The active flag is left alone, so these rows count on a new channel being active
            // from the start.
            channels.emplace_back();
            channels.back().url = "rtmp://host/app";
            channels.back().preset = presets[i].sid;
        }
        // Neither an inactive channel nor one without a URL counts.
        StreamPreset fast;
        // 120 is above every rate in the table, so if either of the two channels below were
        // counted, the numerator would come out as 12000 and every row would fail.
        fast.frameRate = 120.0f;
        presets.push_back(fast);
        channels.emplace_back();
        channels.back().url = "rtmp://host/app";
        channels.back().active = 0;
        channels.back().preset = fast.sid;
        channels.emplace_back();
        channels.back().preset = fast.sid;
        const auto presetOf = [&](const StreamChannel& channel) -> const StreamPreset* {
            for (const StreamPreset& preset : presets)
                if (preset.sid == channel.preset) return &preset;
            return nullptr;
        };
        int64_t num = 0, den = 0;
        // The common rate is worked out from the channels first and then split into a numerator
        // over 100, written through the two reference arguments.
        SetFrameRate(num, den, StreamerFrameRate(channels, presetOf));
        EXPECT_EQ(num, row.numerator) << row.rates.size();
        EXPECT_EQ(den, 100);
    }
    // The floor of 30 belongs to the common rate only. A stream's own format keeps its preset's
    // exact rate, so 29.97 becomes 2997/100 here and not 3000/100.
    StreamPreset preset;
    preset.frameRate = 29.97f;
    StreamSettings own;
    std::vector<std::string> lines;
    ApplyPresetToStreamSettings(preset, own, lines);
    EXPECT_EQ(own.format.frameRateNum, 2997);
    EXPECT_EQ(own.format.frameRateDen, 100);
}

// Builds an option with a single value. An empty display name makes it a hidden one, and the part
// of the key before the colon picks the stream it goes to: "v:g" ends up as "g" in the video
// options.
EncoderOption Option(const char* shown, const char* key, int32_t value, int32_t unit = kUnitPlain) {
    EncoderOption option;
    option.displayName = shown;
    option.key = key;
    option.unit = unit;
    option.values.emplace_back(value);
    return option;
}

// Compares keys by content and returns the entry's own text, or null when the key is absent, so a
// test can tell a missing option from an empty one. Use the result while the dictionary is
// unchanged.
const char* Value(const CStrDict& dict, const char* key) {
    for (size_t i = 0; i < dict.Count(); ++i)
        if (std::string(dict.At(i).key) == key) return dict.At(i).value;
    return nullptr;
}

// The rate is cut to whole frames before it is multiplied: 2997/100 gives 29, and two seconds give
// 58 frames, not the 59 or 60 that 59.94 would suggest. Zero seconds leaves out both the stored
// option and its command line text.
TEST(StreamSettings, KeyframeIntervalsBecomeFramesAtTheWholeRate) {
    const std::tuple<int64_t, int32_t, const char*> rows[] = {
        {2997, 2, "58"}, {3000, 2, "60"}, {3000, 0, nullptr}, {2500, 4, "100"}};
    for (const auto& [rateNum, seconds, frames] : rows) {
        StreamSettings settings;
        settings.format.frameRateNum = rateNum;
        settings.format.frameRateDen = 100;
        std::vector<std::string> lines;
        PutEncoderOptions({Option("Keyframe interval", "v:g", seconds, kUnitSeconds)}, settings, lines);
        const char* stored = Value(settings.videoOptions, "g");
        // A missing option is turned into "none" on both sides, because a std::string can't be
        // built from a null pointer.
        EXPECT_EQ(stored ? std::string(stored) : "none", frames ? std::string(frames) : "none") << rateNum;
        EXPECT_EQ(lines, frames ? std::vector<std::string>{std::string("-v:g ") + frames} : std::vector<std::string>{});
    }
}

// Options are handled in order, and a hidden rate limit takes the last visible bit rate in place
// of its own value and unit. The buffer size comes before any bit rate, so its 9 becomes 0; the
// minimum rate of 1 megabit becomes 3500K.
TEST(StreamSettings, HiddenRateLimitsFollowTheVisibleBitRateBeforeThem) {
    StreamSettings settings;
    settings.format.frameRateNum = 3000;
    settings.format.frameRateDen = 100;
    std::vector<std::string> lines;
    PutEncoderOptions({Option("", "v:bufsize", 9), Option("Bit rate", "v:b", 3500, kUnitKilobits),
                       Option("", "v:maxrate", 1), Option("", "v:minrate", 1, kUnitMegabits),
                       Option("Audio rate", "a:b", 128, kUnitKilobits), Option("", "a:ar", 44100),
                       Option("Max", "x:threads", 4), Option("Bad", "ab", 1), Option("", "v", 1),
                       Option("Size", "v:s", 2, kUnitMebibytes), Option("Cache", "v:c", 3, kUnitKibibytes)},
                      settings, lines);
    EXPECT_STREQ(Value(settings.videoOptions, "bufsize"), "0");
    EXPECT_STREQ(Value(settings.videoOptions, "b"), "3500K");
    EXPECT_STREQ(Value(settings.videoOptions, "maxrate"), "3500K");
    EXPECT_STREQ(Value(settings.videoOptions, "minrate"), "3500K");
    // The audio bit rate is visible and keeps its own value. The sample rate is hidden too, but it
    // isn't a rate limit, so its 44100 stays as given.
    EXPECT_STREQ(Value(settings.audioOptions, "b"), "128K");
    EXPECT_STREQ(Value(settings.audioOptions, "ar"), "44100");
    // A prefix other than v or a is not dropped: the option goes to the video options under its
    // whole key, prefix included.
    EXPECT_STREQ(Value(settings.videoOptions, "x:threads"), "4");
    EXPECT_STREQ(Value(settings.videoOptions, "s"), "2M");
    EXPECT_STREQ(Value(settings.videoOptions, "c"), "3K");
    // The lines follow the order of the options. The two keys without a colon leave no line, only
    // the warnings checked below.
    EXPECT_EQ(lines, (std::vector<std::string>{"-v:bufsize 0", "-v:b 3500K", "-v:maxrate 3500K", "-v:minrate 3500K",
                                               "-a:b 128K", "-a:ar 44100", "-x:threads 4", "-v:s 2M", "-v:c 3K"}));
    const std::string log = kvtest::LogText();
    EXPECT_NE(log.find("WARNING: Parameter \"ab\" is not assigned to audio or video stream. Skipped."), std::string::npos);
    EXPECT_NE(log.find("WARNING: Parameter \"v\" is not assigned to audio or video stream. Skipped."), std::string::npos);
}

TEST(StreamSettings, TheRestreamSummaryAlignsLabelsAndUsesPointDecimals) {
    StreamSettings settings;
    settings.format = StandardStreamFormat(1280, 720, 29.97);
    settings.audioCodec = "libfdk_aac";
    settings.videoCodec = "libx264";
    // setlocale returns null when the locale isn't installed; the summary is then made under the
    // current one and there is nothing to put back. Otherwise the C locale returns before the
    // checks, so that later number formatting isn't affected.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale when installed
    const std::string summary = RestreamSummary(settings, {"-v:b 3500K"});
    if (previous) std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(summary,
              "Restreaming enabled:\r\n\r\n"
              "            Video : 1280x720 @ 29.97\r\n"
              "            Audio : 16 bps stereo @ 44100 kHz\r\n"
              "    Audio envoder : libfdk_aac\r\n"
              "    Video encoder : libx264\r\n"
              "                    -v:b 3500K\r\n");
    // A zero denominator must give a rate of 0.00 instead of a division by zero, and one channel
    // must read as mono.
    settings.format.channels = 1;
    settings.format.frameRateDen = 0;
    const std::string mono = RestreamSummary(settings, {});
    EXPECT_NE(mono.find("            Video : 1280x720 @ 0.00\r\n"), std::string::npos);
    EXPECT_NE(mono.find("16 bps mono @ 44100 kHz"), std::string::npos);
}

// The stream starter on a scripted broadcaster made through the application's factory.
struct StreamStarterFixture : kvtest::AppFixture {
    // Replaces the base fixture's application with one whose factory hands out the scripted
    // streamer. The view's handlers are taken off first, because they hold a pointer to the
    // application that is about to be destroyed, and are set again for the new one.
    StreamStarterFixture() {
        view.SetActionHandler(nullptr, nullptr);
        view.SetCommandHandler(nullptr, nullptr);
        app.reset();
        AppServices services;
        // Runs on the starter's thread, so what it shares with the test is atomic. It returns the
        // fixture's own streamer each time, which lets tests inspect it afterwards. The 60 second
        // limit keeps a hold that is never released from blocking the thread for good.
        services.createStreamer = [this](const bcast::StreamerSetup&) {
            ++created;
            inFactory = true;
            kvtest::WaitUntil([this] { return !holdFactory.load(); }, std::chrono::seconds(60));
            return std::static_pointer_cast<bcast::IStreamer>(streamer);
        };
        app = std::make_unique<CKestrava>(appView, services, clock);
        view.SetActionHandler(&CApp::OnAction, app.get());
        view.SetCommandHandler(&CApp::OnCommand, app.get());
        {
            // The store is shared, so the first preset is copied under its lock; the changes below
            // are made to the copy.
            CAutoLock lock(StreamPresetLock());
            preset = GetStreamPresets().front();
        }
        preset.sid = "stream-starter-test";
        // 50 lies above the floor of 30, so an expected 5000/100 shows that the rate really came
        // from this preset.
        preset.frameRate = 50.0f;
        AddStreamPreset(preset);
        Project().channels.resize(4);
        // Channels 0 and 2 are active with an address, 1 is inactive without one, and 3 is
        // inactive with one. The third address ends with a slash to take the other path of the URL
        // joining.
        const char* urls[] = {"rtmp://one/app", "", "rtmp://three/app/", "rtmp://four/app"};
        for (size_t i = 0; i < 4; ++i) {
            auto& channel = Project().channels[i];
            channel.displayName = "C" + std::to_string(i);
            channel.url = urls[i];
            // Each key set here contains "secret", so one search of the log finds a leak of any of
            // them.
            channel.streamKey = i == 1 ? "" : "secret" + std::to_string(i);
            channel.preset = preset.sid;
        }
        Project().channels[1].active = 0;
        Project().channels[3].active = 0;
    }
    // Takes the streamer off the application before the members and the base go. It needs a live
    // application, so a test that destroys it must make another.
    ~StreamStarterFixture() override { app->AttachStreamer(nullptr); }

    // True means that no starter is running any more, which also holds when the start was refused
    // and none ever ran; false means that the wait timed out. What was started has to be checked
    // separately.
    bool StartAndWait() {
        Action(ACTION_START_STREAMS, nullptr);
        return kvtest::WaitUntil([&] { return !app->IsStartingStreams(); });
    }

    std::shared_ptr<ScriptedStreamer> streamer = std::make_shared<ScriptedStreamer>();
    std::atomic<int> created{0};
    std::atomic<bool> holdFactory{false}, inFactory{false};
    StreamPreset preset;
};

TEST_F(StreamStarterFixture, AddsEveryChannelWithAnAddressAndStartsTheActiveOnes) {
    // The log already holds lines from before this point, so searches and counts begin at this
    // offset.
    const size_t logStart = kvtest::LogText().size();
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(created, 1);
    // These numbers are stream indexes, not channel indexes. Channel 1 gets no stream, so channel
    // 2 is stream 1 and "start 1" is its start; channel 3's stream 2 must not appear.
    EXPECT_EQ(streamer->calls, (std::vector<std::string>{"restream off", "format", "start 0", "start 1"}));
    EXPECT_EQ(streamer->format.frameRateNum, 5000);
    EXPECT_EQ(streamer->format.sampleRate, 44100);
    ASSERT_EQ(streamer->added.size(), 3u);
    EXPECT_EQ(*streamer->added[0].first.url, "rtmp://one/app/secret0");
    EXPECT_EQ(streamer->added[0].second, uint32_t{kTargetStarted});
    EXPECT_EQ(*streamer->added[1].first.url, "rtmp://three/app/secret2");
    EXPECT_EQ(*streamer->added[2].first.url, "rtmp://four/app/secret3");
    EXPECT_EQ(streamer->added[2].second, 0u);  // inactive: added, not started
    EXPECT_EQ(streamer->added[0].first.format.frameRateNum, 5000);
    EXPECT_EQ(Project().channels[0].streamIndex, 0);
    // A channel without a stream keeps -1, and the streams after it close the gap: channels 0, 2
    // and 3 map to 0, 1 and 2.
    EXPECT_EQ(Project().channels[1].streamIndex, -1);
    EXPECT_EQ(Project().channels[2].streamIndex, 1);
    EXPECT_EQ(Project().channels[3].streamIndex, 2);
    // The inactive channel without an address is told about, without waiting for the user.
    const auto boxes = this->boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "You must provide a stream URL to start streaming.\r\nSelect \"Stream Settings\" and provide stream "
              "parameters.");
    EXPECT_EQ(boxes[0].caption, "Kestrava: cannot start streaming");
    EXPECT_TRUE(boxes[0].async);
    EXPECT_EQ(kvtest::LogCount("[C0] Sample ffmpeg command line: \"ffmpeg -i user@example.com4 -", logStart), 1);
    EXPECT_EQ(kvtest::LogText().find("secret", logStart), std::string::npos);
    // Only the active channels' services are counted.
    int events = 0;
    // Taking an event removes it, so the loop empties the queue while it counts.
    for (CApp::AnalyticsEvent event; app->TakeAnalyticsEvent(event);) {
        EXPECT_EQ(event.category, "stream");
        ++events;
    }
    EXPECT_EQ(events, 2);

    // Started again while broadcasting: nothing more.
    streamer->calls.clear();
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(streamer->added.size(), 3u);
    EXPECT_TRUE(streamer->calls.empty());
}

// A recording made the broadcaster: going live adds the channels that have no stream in it and
// starts every active channel's stream that is not running, on that same broadcaster.
TEST_F(StreamStarterFixture, GoingLiveOnABroadcasterThatExistsAddsTheMissingStreamsAndStartsTheStoppedOnes) {
    streamer->recording = true;
    app->AttachStreamer(streamer);
    // The streams are numbered in the order they are added, 0 and then 1, and the channels are
    // pointed at them by hand below.
    streamer->Add(kNoEngineOutput, kStreamClosed);  // channel 0's stream, stopped earlier
    streamer->Add(55, kStreamLive);                 // channel 3's, running though inactive now
    Project().channels[0].streamIndex = 0;
    Project().channels[2].streamIndex = -1;
    Project().channels[3].streamIndex = 1;
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(created, 0);
    ASSERT_EQ(streamer->added.size(), 1u);
    EXPECT_EQ(*streamer->added[0].first.url, "rtmp://three/app/secret2");
    EXPECT_EQ(Project().channels[2].streamIndex, 2);
    // Stream 0 is restarted and the new stream 2 is started, while stream 1 is left alone. The
    // mode and format calls are missing because an existing broadcaster is not set up again.
    EXPECT_EQ(streamer->calls, (std::vector<std::string>{"start 0", "start 2"}));
    // The running stream still has its engine output, so it was neither stopped nor reopened.
    EXPECT_EQ(streamer->targets[1].outputId, 55);
    int events = 0;
    for (CApp::AnalyticsEvent event; app->TakeAnalyticsEvent(event);) ++events;
    EXPECT_EQ(events, 2);
}

// The application object ends while the starter opens its first stream: the starter stops before
// the next one, and the object is gone only after the starter has ended.
TEST_F(StreamStarterFixture, AQuitStopsTheStarterBetweenStreamsAndNothingOutlivesTheApplication) {
    std::atomic<bool> opening{false}, quitting{false}, appAliveAfterStart{false};
    const size_t logStart = kvtest::LogText().size();
    // Runs on the starter's thread, inside the first start. It holds that start open until the
    // quit has given up its timed wait, then looks whether the application object still exists,
    // and only then lets the starter go on.
    streamer->onStart = [&](int32_t) {
        // A slow open: it ends only once the quit has waited its 2000 ms for the starter.
        opening = true;
        kvtest::WaitUntil([&] { return quitting.load(); });
        kvtest::WaitUntil([&] { return kvtest::LogCount("Stream starter thread did not stop within 2000 ms", logStart) > 0; });
        appAliveAfterStart = CApp::Instance() != nullptr;
    };
    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return opening.load(); }));
    view.SetActionHandler(nullptr, nullptr);
    view.SetCommandHandler(nullptr, nullptr);
    // Must come before the reset. The reset returns only after the starter has ended, and the
    // starter is waiting in the callback for this flag.
    quitting = true;
    app.reset();
    EXPECT_TRUE(appAliveAfterStart);
    // There is no "start 1": the starter saw the quit after the first stream and left the second
    // active one unstarted.
    EXPECT_EQ(streamer->calls, (std::vector<std::string>{"restream off", "format", "start 0"}));
    EXPECT_EQ(kvtest::LogCount("Stream starter thread did not stop within 2000 ms", logStart), 1);
    // The fixture's destructor calls into the application, so there has to be one again.
    app = std::make_unique<CKestrava>(appView, AppServices{}, clock);
}

// A channel whose address is no ingest address never reaches the engine: its stream is added
// shut, in the error state with the reason as its text, and the log names the scheme with the
// address masked. Switched on later, it stays shut.
TEST_F(StreamStarterFixture, ChannelsWithoutAnIngestAddressAreRefusedBeforeTheEngine) {
    struct Row {
        const char* url;
        const char* key;
        const char* problem;
    } rows[] = {
        {"/path/holiday-video.mp4", "", "no scheme (rtmp, rtmps, ws or wss)"},
        {"file:/home/ann/holiday-video.mp4", "", "the scheme \"file\" is not rtmp, rtmps, ws or wss"},
        {"http://host/up.flv", "", "the scheme \"http\" is not rtmp, rtmps, ws or wss"},
        {"rtmp://", "LeakedStreamKey42", "no host in \"rtmp://\""},
    };
    for (size_t i = 0; i < 4; ++i) {
        Project().channels[i].url = rows[i].url;
        Project().channels[i].streamKey = rows[i].key;
        // The last channel starts out inactive so that it can be switched on further down.
        Project().channels[i].active = i == 3 ? 0 : 1;
    }
    const size_t logStart = kvtest::LogText().size();
    ASSERT_TRUE(StartAndWait());
    // Refused channels still get a stream each, so here the stream index equals the channel index.
    ASSERT_EQ(streamer->added.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].url);
        const std::string url = *streamer->added[i].first.url;
        EXPECT_EQ(streamer->added[i].second, 0u);
        // Without the started and restart flags nothing brings the stream back by itself.
        EXPECT_EQ(streamer->targets[i].flags & (kTargetStarted | kTargetAutoRestart), 0u);
        EXPECT_EQ(streamer->targets[i].state, kStreamError);
        ChannelState state;
        state.index = static_cast<int32_t>(i);
        Command(CMD_GET_CHANNEL_STATE, &state);
        EXPECT_EQ(state.state, ChannelState::kError);
        EXPECT_EQ(state.message, rows[i].problem);
        EXPECT_EQ(kvtest::LogCount("[C" + std::to_string(i) + "] Stream URL refused: " + rows[i].problem + ": \"" +
                                       bcast::MaskStreamUrl(url) + "\"",
                                   logStart),
                  1);
    }
    // The joining put the key behind a third slash, which is what lets the mask cover it in the
    // log.
    EXPECT_EQ(*streamer->added[3].first.url, "rtmp:///LeakedStreamKey42");
    EXPECT_EQ(kvtest::LogText().find("LeakedStreamKey42", logStart), std::string::npos);
    EXPECT_EQ(kvtest::LogText().find("Sample ffmpeg command line", logStart), std::string::npos);

    // While another stream is live, the refused channel is switched on: it stays shut.
    const int32_t live = streamer->Add(7, kStreamLive);
    ASSERT_GE(live, 0);
    ChannelQuery query;
    query.index = 3;
    query.channel = Project().channels[3];
    query.channel.active = 1;
    ASSERT_EQ(Command(CMD_SET_CHANNEL, &query), 1);
    for (const std::string& call : streamer->calls) EXPECT_NE(call, "start 3");
    // Two in all: one line from when the stream was added and one from switching the channel on.
    EXPECT_EQ(kvtest::LogCount("[C3] Stream URL refused: no host in \"rtmp://\": \"" +
                                   bcast::MaskStreamUrl("rtmp:///LeakedStreamKey42") + "\"",
                               logStart),
              2);
}

TEST_F(StreamStarterFixture, WithRestreamOnTheSummaryIsLoggedAndTheModeSetBeforeTheFormat) {
    app->Options().flags |= CAppOptions::kRestream;
    const size_t logStart = kvtest::LogText().size();
    ASSERT_TRUE(StartAndWait());
    ASSERT_GE(streamer->calls.size(), 2u);
    // The mode has to be set first, since the format call that follows is recorded as made for
    // restreaming.
    EXPECT_EQ(streamer->calls[0], "restream on");
    EXPECT_EQ(streamer->calls[1], "format restream");
    EXPECT_EQ(kvtest::LogCount("Restreaming enabled:\r\n\r\n", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("    Audio envoder : ", logStart), 1);
}

TEST_F(StreamStarterFixture, NothingStartsWithoutAnActiveAddressOrAReadyStreamer) {
    // Now no channel is both active and addressed: 0 is inactive, 2 has no address, and 1 and 3
    // were inactive already.
    Project().channels[0].active = 0;
    Project().channels[2].url.clear();
    Action(ACTION_START_STREAMS, nullptr);
    // Read without waiting, because the refusal happens within the action itself, before any
    // starter or broadcaster is made.
    EXPECT_FALSE(app->IsStartingStreams());
    EXPECT_EQ(created, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No active streams found. Nothing to do.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Kestrava");

    Project().channels[0].active = 1;
    // The factory is still called, but a streamer that isn't ready gets no channels. The box count
    // stays at one, so this case adds no message, not even for the missing address.
    streamer->ready = false;
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(streamer->added.empty());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(StreamStarterFixture, ASecondStartWhileTheStarterRunsDoesNothing) {
    // Keeps the first starter inside the factory, so the second start surely meets a running one
    // instead of depending on timing.
    holdFactory = true;
    Action(ACTION_START_STREAMS, nullptr);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return inFactory.load(); }));
    EXPECT_TRUE(app->IsStartingStreams());
    Action(ACTION_START_STREAMS, nullptr);
    holdFactory = false;
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !app->IsStartingStreams(); }));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(streamer->added.size(), 3u);
    // A second starter would have doubled this start, the three added streams or the box.
    EXPECT_EQ(std::count(streamer->calls.begin(), streamer->calls.end(), "start 0"), 1);
    EXPECT_EQ(boxes.Boxes().size(), 1u);  // the missing address only
}

}  // namespace
