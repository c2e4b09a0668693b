/*
 * Runs the engine's global functions with real encoders and checks what comes out at the outputs
 * and at the status callback. A typical test opens outputs with Settings(), pushes pictures and
 * sound through Feed(), waits until the capturing outputs hold enough packets, and then compares
 * packets, configurations or recorded events. The engine's state outlives a single test, so the
 * fixture sets the format again before each one and joins the encoder threads after it, and tests
 * compare output ids relative to each other. The plain TEST cases cover option matching and URL
 * classes without a running engine.
 */
#include "broadcast/engine/engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "broadcast/engine/engine_hooks.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/server.h"
#include "broadcast/engine/settings_match.h"
#include "tests/broadcast/capturing_outputs.h"
#include "tests/broadcast/engine_settings.h"
#include "tests/broadcast/media_fixtures.h"
#include "tests/tools/wait_for.h"

namespace {

using kvtest::Format;
using kvtest::kHeight;
using kvtest::kWidth;
using kvtest::SetOptions;
using kvtest::Settings;

// One status callback, kept as a copy. In the tests below kind 3 carries an error text and kind 4
// a state code; id is -1 when the report belongs to no single output.
struct Event {
    int32_t kind;
    int32_t id;
    int32_t code;
    std::string text;
};

// Encoder threads may report while the test body reads, so events_ is only touched under
// eventsLock_.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting the format also makes the engine ready, which undoes an EngineSetReady(false)
        // left by a test that ended early.
        bcast::EngineSetFormat(Format());
        bcast::EngineSetRestreamMode(false);
        bcast::EngineSetStatusCallback(&Engine::OnStatus, this);
    }
    void TearDown() override {
        // No encoder thread of this test runs on into the next.
        EXPECT_TRUE(bcast::EngineJoinThreads(5000));
        // The callback context is this fixture, so it must be cleared before the object goes away.
        // Doing it after the join still lets ending threads report to a live object.
        bcast::EngineSetStatusCallback(nullptr, nullptr);
    }

    // Frames and audio blocks of about `seconds`, as the streamer hands them over; each frame
    // waits until the encoders have room, so that none is dropped.
    void Feed(int frames) {
        // Stamps are milliseconds from an integer division: 0, 33, 66, 100 and so on, which is 30
        // pictures per second without growing drift.
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(kvtest::WaitUntil([] { return bcast::EngineWaitingPictures() < bcast::server::kMaxQueuedPictures; },
                                          std::chrono::seconds(10)));
            const auto frame = kvtest::MakeFrame(kWidth, kHeight, i);
            // -1 is the answer for a picture that was taken; 100 comes back when no output is
            // writing.
            EXPECT_EQ(bcast::EnginePushVideo(frame.data(), frame.size(), i * 100 / 3), -1);
            // 1470 samples are 44100 / 30, the sound of one picture. Starting at sample i * 1470
            // continues the sine wave across blocks.
            const auto block = kvtest::MakeSineBlock(i * 1470, 1470, 1000.0, 44100);
            // The engine gets this buffer by pointer and the test does not free it afterwards, so
            // it cannot be the storage of the local vector.
            auto* copy = static_cast<uint8_t*>(std::malloc(block.size()));
            std::memcpy(copy, block.data(), block.size());
            bcast::EngineQueueData('a', copy, block.size(), i * 100 / 3);
        }
    }

    // Static because the engine takes a plain function and a context pointer; SetUp passed the
    // fixture as that context. A null text becomes an empty string, since std::string must not be
    // built from null.
    static void OnStatus(int32_t kind, const StreamStatusEvent& event, void* context) {
        auto* self = static_cast<Engine*>(context);
        std::lock_guard<std::mutex> guard(self->eventsLock_);
        self->events_.push_back({kind, event.outputId, event.code, event.text ? event.text : ""});
    }
    // Returns a copy so that callers can loop over it while encoder threads go on adding events.
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> guard(eventsLock_);
        return events_;
    }

    std::mutex eventsLock_;
    std::vector<Event> events_;
};

TEST(OptionDicts, NamesAreComparedBothWaysAndValuesMustMatch) {
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> a, b;
        bool equal;
    };
    // In order: same pairs in another order, same name with another value, same count with one
    // name different, one list contained in the other, and both empty.
    const Case cases[] = {
        {{{"preset", "fast"}, {"b", "5000K"}}, {{"b", "5000K"}, {"preset", "fast"}}, true},
        {{{"b", "5000K"}}, {{"b", "3500K"}}, false},
        {{{"preset", "fast"}, {"crf", "23"}}, {{"preset", "fast"}, {"qp", "23"}}, false},
        {{{"b", "1"}}, {{"b", "1"}, {"g", "60"}}, false},
        {{}, {}, true},
    };
    for (const Case& c : cases) {
        CStrDict a, b;
        SetOptions(a, c.a);
        SetOptions(b, c.b);
        // Both directions are asked because of cases such as {b} against {b, g}: each name of the
        // first is in the second, so a one-way check would call them equal.
        EXPECT_EQ(bcast::OptionDictsEqual(a, b), c.equal);
        EXPECT_EQ(bcast::OptionDictsEqual(b, a), c.equal);
    }
    CStrDict absent, present;
    // The name is entered without a value. That differs from "film" but equals another entry that
    // has no value.
    absent.Set("tune");
    AssignCString(present.Set("tune"), "film");
    EXPECT_FALSE(bcast::OptionDictsEqual(absent, present));
    EXPECT_TRUE(bcast::OptionDictsEqual(absent, absent));
}

// Only what affects encoding decides about sharing: another URL and container name still match,
// while a missing audio codec does not.
TEST(OptionDicts, UrlAndFormatNameNeverTakePart) {
    StreamSettings a = Settings("rtmp://one/app/key");
    StreamSettings b = Settings("/tmp/two.mp4");
    b.formatName = "mp4";
    EXPECT_TRUE(bcast::SettingsShareEncoders(a, b));
    b.audioCodec.reset();
    EXPECT_FALSE(bcast::SettingsShareEncoders(a, b));
}

TEST(ClassifyOutputUrl, ByScheme) {
    EXPECT_EQ(bcast::ClassifyOutputUrl("rtmp://host/app"), 1);
    EXPECT_EQ(bcast::ClassifyOutputUrl("RTMPS://host/app"), 1);
    EXPECT_EQ(bcast::ClassifyOutputUrl("ws://host/x"), 2);
    EXPECT_EQ(bcast::ClassifyOutputUrl("WSS://host/x"), 2);
    EXPECT_EQ(bcast::ClassifyOutputUrl("tee:[f=flv]rtmp://a|b.mp4"), 0);
    EXPECT_EQ(bcast::ClassifyOutputUrl("/home/u/Videos/rec.mp4"), 0);
    EXPECT_EQ(bcast::ClassifyOutputUrl(nullptr), 0);
}

TEST_F(Engine, EqualSettingsShareOneEncodeAndPacketsFanOut) {
    kvtest::CapturingOutputs outputs;
    // Reading the next id does not use it up, so the first output opened below must get exactly
    // this one. The number itself depends on the tests that ran before.
    const int32_t next = bcast::EngineNextOutputId();
    ASSERT_GE(next, 1);
    const int32_t first = bcast::EngineOpenOutput(Settings("/tmp/kv_first.mp4"));
    const int32_t second = bcast::EngineOpenOutput(Settings("rtmp://127.0.0.1/live/key"));
    EXPECT_EQ(first, next);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(bcast::EngineCountOutputs(), 2);
    EXPECT_EQ(bcast::EngineGetActiveOutputs(), 2);
    auto& one = outputs.Get(first);
    auto& two = outputs.Get(second);
    ASSERT_EQ(one.configuration, two.configuration);

    Feed(30);
    // 30 pictures bring 30 * 1470 = 44100 samples, about 43 AAC frames of 1024. Waiting for 40
    // leaves room for samples the encoder still holds back.
    ASSERT_TRUE(outputs.WaitFor(first, 30, 40));
    ASSERT_TRUE(outputs.WaitFor(second, 30, 40));
    ASSERT_EQ(one.video.size(), two.video.size());
    for (size_t i = 0; i < one.video.size(); ++i) {
        // One encode: both outputs hold the same encoded bytes, not copies.
        EXPECT_EQ(one.video[i]->packet->data, two.video[i]->packet->data);
        EXPECT_EQ(one.video[i]->pts, two.video[i]->pts);
        // The media stamp is the millisecond value Feed() passed in, while pts advances by exactly
        // 3000 = 90000 / 30 per picture. Picture 1 has stamp 33 and pts 3000, not 33 * 90 = 2970,
        // so rounding in the stamp does not reach pts.
        EXPECT_EQ(one.video[i]->mediaStamp, static_cast<int64_t>(i) * 100 / 3);
        EXPECT_EQ(one.video[i]->pts, static_cast<int64_t>(i) * 3000);
    }
    for (size_t i = 0; i < one.audio.size(); ++i) {
        // Audio pts counts samples, and each AAC frame holds 1024 of them.
        EXPECT_EQ(one.audio[i]->pts, static_cast<int64_t>(i) * 1024);
        EXPECT_EQ(one.audio[i]->duration, 1024);
    }
    // The holders are published for the muxers.
    EXPECT_NE(one.configuration->Input('v').Holder(), nullptr);
    EXPECT_NE(one.configuration->Input('a').Holder(), nullptr);

    StreamStats stats;
    // Statistics are refused when no time has passed since the last request, so a few milliseconds
    // must go by first.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_TRUE(bcast::EngineGetOutputStats(first, stats));
    EXPECT_EQ(stats.videoQueued, 0u);
}

TEST_F(Engine, DifferentOptionsGetTheirOwnConfiguration) {
    kvtest::CapturingOutputs outputs;
    // Against the first output, the second has the same value under another name, the third
    // another value under the same name, and the fourth the same pairs in reverse order. Only the
    // fourth may share.
    const int32_t a = bcast::EngineOpenOutput(Settings("a.mp4", {{"preset", "ultrafast"}, {"crf", "23"}}));
    const int32_t b = bcast::EngineOpenOutput(Settings("b.mp4", {{"preset", "ultrafast"}, {"qp", "23"}}));
    const int32_t c = bcast::EngineOpenOutput(Settings("c.mp4", {{"preset", "ultrafast"}, {"crf", "30"}}));
    const int32_t d = bcast::EngineOpenOutput(Settings("d.mp4", {{"crf", "23"}, {"preset", "ultrafast"}}));
    ASSERT_GT(a, 0);
    EXPECT_NE(outputs.Get(a).configuration, outputs.Get(b).configuration);
    EXPECT_NE(outputs.Get(a).configuration, outputs.Get(c).configuration);
    EXPECT_EQ(outputs.Get(a).configuration, outputs.Get(d).configuration);

    Feed(3);
    ASSERT_TRUE(outputs.WaitFor(a, 3, 0));
    ASSERT_TRUE(outputs.WaitFor(b, 3, 0));
    // Separate encodes: separate packet bytes.
    EXPECT_NE(outputs.Get(a).video[0]->packet->data, outputs.Get(b).video[0]->packet->data);
}

TEST_F(Engine, SixteenConfigurationsAtMostAndSlotsReusedAfterStop) {
    kvtest::CapturingOutputs outputs;
    // Each n gives its own bit rate, 300K, 301K and so on, so no two values of n can share a
    // configuration.
    auto open = [](int n) {
        const std::string rate = std::to_string(300 + n) + "K";
        return bcast::EngineOpenOutput(Settings("x.mp4", {{"preset", "ultrafast"}, {"b", rate.c_str()}}));
    };
    for (int i = 0; i < 16; ++i) ASSERT_GT(open(i), 0) << i;
    // The seventeenth distinct configuration finds no free slot.
    EXPECT_EQ(open(16), -1);
    // A matching output still finds its configuration in a full table.
    EXPECT_GT(open(3), 0);
    // Sixteen outputs with a configuration of their own plus the one that shares; the refused one
    // is not counted.
    EXPECT_EQ(bcast::EngineCountOutputs(), 17);

    bcast::EngineStopAll();
    EXPECT_EQ(bcast::EngineCountOutputs(), 0);
    // Picks the first output opened here: if ids 1 to 17 were handed out, the next is 18 and 1 +
    // 18 - 18 gives 1.
    EXPECT_TRUE(outputs.Get(1 + bcast::EngineNextOutputId() - 18).configuration->Stopped());
    // Rates from 400K up match none of the stopped configurations, so these opens succeed only if
    // the slots were really given back.
    for (int i = 0; i < 16; ++i) ASSERT_GT(open(100 + i), 0) << i;
    EXPECT_EQ(open(200), -1);
}

TEST_F(Engine, RemovedOutputLeavesItsConfigurationForTheNextMatch) {
    kvtest::CapturingOutputs outputs;
    const int32_t first = bcast::EngineOpenOutput(Settings("one.mp4"));
    // Kept apart from the output so that it can be compared after the removal.
    auto configuration = outputs.Get(first).configuration;
    bcast::EngineRemoveOutput(first);
    EXPECT_TRUE(outputs.Get(first).output->Stopped());
    EXPECT_EQ(bcast::EngineCountOutputs(), 0);
    bcast::EngineRemoveOutput(first);  // unknown now: nothing changes
    const int32_t again = bcast::EngineOpenOutput(Settings("two.mp4"));
    // Ids are not reused, even though the earlier output is gone.
    EXPECT_EQ(again, first + 1);
    EXPECT_EQ(outputs.Get(again).configuration, configuration);
    EXPECT_TRUE(configuration->EncodersStarted());
}

TEST_F(Engine, NothingIsQueuedBeforeAnOutputWrites) {
    // With false the outputs do not count as writing by themselves; the test marks the start by
    // hand below.
    kvtest::CapturingOutputs outputs(false);
    const auto frame = kvtest::MakeFrame(kWidth, kHeight, 0);
    EXPECT_EQ(bcast::EnginePushVideo(frame.data(), frame.size(), 0), 100);
    const int32_t id = bcast::EngineOpenOutput(Settings("quiet.mp4"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(bcast::EngineGetActiveOutputs(), 0);
    // An open output is not enough: until one is writing, the picture is turned away with the same
    // 100 as with no output at all.
    EXPECT_EQ(bcast::EnginePushVideo(frame.data(), frame.size(), 0), 100);
    StreamStats stats;
    EXPECT_FALSE(bcast::EngineGetOutputStats(id, stats));

    // Once the header is written the output is active, and stays so until it is destroyed.
    outputs.Get(id).output->MarkWritingStarted(platform::sys::GetTickCount());
    EXPECT_EQ(bcast::EngineGetActiveOutputs(), 1);
    EXPECT_EQ(bcast::EnginePushVideo(frame.data(), frame.size(), -1), -1);
    ASSERT_TRUE(outputs.WaitFor(id, 1, 0));
    // The result tells whether the id is known, not the new state: switching off a known output
    // gives true, and an unknown id gives false.
    EXPECT_TRUE(bcast::EngineSetOutputWriting(id, false));
    EXPECT_FALSE(outputs.Get(id).output->WritingEnabled());
    EXPECT_FALSE(bcast::EngineSetOutputWriting(id + 1000, true));
}

TEST_F(Engine, EncoderFailureReachesTheStatusCallback) {
    kvtest::CapturingOutputs outputs;
    StreamSettings settings = Settings("broken.mp4");
    settings.videoCodec = "no_such_encoder";
    // Opening still succeeds with a bad codec name; the failure is only reported afterwards
    // through the callback.
    ASSERT_GT(bcast::EngineOpenOutput(settings), 0);
    bool failed = false, closed = false;
    // The error text and the closed state are separate events, so polling goes on until both were
    // seen. The flags are checked afterwards to show which one is absent.
    kvtest::WaitUntil([&] {
        for (const Event& event : Events()) {
            if (event.kind == 3 && event.id == -1 && event.text == "Couldn't find encoder \"no_such_encoder\"")
                failed = true;
            if (event.kind == 4 && event.id == -1 && event.code == 6) closed = true;
        }
        return failed && closed;
    }, std::chrono::seconds(5));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(closed);
}

TEST_F(Engine, NotReadyOrRefusedMuxerGivesNegativeIds) {
    kvtest::CapturingOutputs outputs;
    // The exception must not leave EngineOpenOutput: it becomes a -1, an error event with the
    // exception's text, and no output left in the count.
    bcast::SetMuxThreadStarter([](std::shared_ptr<bcast::server>, int32_t) {
        throw std::runtime_error("no threads left");
    });
    EXPECT_EQ(bcast::EngineOpenOutput(Settings("refused.mp4")), -1);
    EXPECT_EQ(bcast::EngineCountOutputs(), 0);
    bool logged = false;
    for (const Event& event : Events())
        logged |= event.kind == 3 && event.text == "Error adding new muxer: no threads left";
    EXPECT_TRUE(logged);

    bcast::EngineSetReady(false);
    EXPECT_EQ(bcast::EngineOpenOutput(Settings("late.mp4")), -1);
    bcast::EngineSetFormat(Format());  // ready again
    // The starter is a global hook; unless the throwing one is taken out, the last open would be
    // refused as well.
    bcast::SetMuxThreadStarter(nullptr);
    EXPECT_GT(bcast::EngineOpenOutput(Settings("fine.mp4")), 0);
}

TEST_F(Engine, EncoderThreadsOfAStoppedConfigurationEnd) {
    kvtest::CapturingOutputs outputs;
    const int32_t id = bcast::EngineOpenOutput(Settings("ends.mp4"));
    ASSERT_GT(id, 0);
    Feed(2);
    ASSERT_TRUE(outputs.WaitFor(id, 2, 0));
    bcast::EngineStopAll();
    // Idle for a little more than 3 s with the stop flag set, both threads end and report it.
    int closed = 0;
    kvtest::WaitUntil([&] {
        // Events() returns the whole history each time, so the count starts again at zero on every
        // poll; otherwise one event would be counted repeatedly.
        closed = 0;
        for (const Event& event : Events()) closed += event.kind == 4 && event.id == -1 && event.code == 6;
        return closed >= 2;
    }, std::chrono::seconds(6), std::chrono::milliseconds(20));
    // Exactly two reports: one from the video thread and one from the audio thread.
    EXPECT_EQ(closed, 2);
}

TEST_F(Engine, LoggerForwardsOnlyLevelFourWithItsOutput) {
    // Of these six calls only the two errors and the state report reach the callback; trace, info
    // and warning do not. The trailing line break of the first error is cut off, and the "50%"
    // argument shows that a finished text is not formatted a second time.
    bcast::EngineTrace("trace %d", 1);
    bcast::EngineInfo("Streamer starting");
    bcast::EngineWarnOutput(5, "(%c) Empty packet: pts:%lld", 'V', 10LL);
    bcast::EngineErrorOutput(5, 7, "Too many muxing errors. The muxing thread will be stopped.\n");
    bcast::EngineError("Error: %s", "50%");
    bcast::EngineReportState(9, 2);
    // Encoder threads of earlier tests may still report their end (-1, closed) meanwhile.
    std::vector<Event> events;
    for (const Event& event : Events())
        if (!(event.kind == 4 && event.id == -1)) events.push_back(event);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, 3);
    EXPECT_EQ(events[0].id, 5);
    EXPECT_EQ(events[0].code, 7);
    EXPECT_EQ(events[0].text, "Too many muxing errors. The muxing thread will be stopped.");
    EXPECT_EQ(events[1].kind, 3);
    EXPECT_EQ(events[1].id, -1);
    EXPECT_EQ(events[1].text, "Error: 50%");
    EXPECT_EQ(events[2].kind, 4);
    EXPECT_EQ(events[2].id, 9);
    EXPECT_EQ(events[2].code, 2);
    EXPECT_EQ(events[2].text, "");
}

TEST_F(Engine, StatisticsGiveBitRatesAndStartANewInterval) {
    kvtest::CapturingOutputs outputs;
    const int32_t id = bcast::EngineOpenOutput(Settings("stats.mp4"));
    auto output = outputs.Get(id).output;
    auto& counters = output->Counters();
    const uint32_t now = platform::sys::GetTickCount();
    // The counters are planted as if writing began 2 s ago and the last request came 1 s ago. No
    // media is fed, so no packet changes them meanwhile.
    counters[bcast::kCounterHeaderTick] = now - 2000;
    counters[bcast::kCounterLastRequestTick] = now - 1000;
    counters[bcast::kCounterVideoBytes] = 3000;
    counters[bcast::kCounterAudioBytes] = 1000;
    counters[bcast::kCounterIntervalVideoBytes] = 1500;
    counters[bcast::kCounterIntervalAudioBytes] = 500;
    counters[bcast::kCounterPackets] = 42;

    StreamStats stats;
    ASSERT_TRUE(bcast::EngineGetOutputStats(id, stats));
    EXPECT_EQ(stats.packets, 42u);
    // Bytes * 8000 / milliseconds gives bits per second: 4000 * 8000 / 2000 = 16000 overall and
    // 2000 * 8000 / 1000 = 16000 for the interval. The tolerance of 100 covers about 6 ms passing
    // before the call.
    EXPECT_NEAR(static_cast<double>(stats.averageBitRate), 4000 * 8000 / 2000.0, 100);
    EXPECT_NEAR(static_cast<double>(stats.intervalBitRate), 2000 * 8000 / 1000.0, 100);
    EXPECT_EQ(stats.intervalVideoBytes, 1500u);  // the values of the interval just ended
    EXPECT_EQ(counters[bcast::kCounterIntervalVideoBytes].load(), 0u);
    EXPECT_EQ(counters[bcast::kCounterIntervalAudioBytes].load(), 0u);
    EXPECT_GE(counters[bcast::kCounterLastRequestTick].load(), now);
    // No time has passed since this request: nothing is computed.
    counters[bcast::kCounterLastRequestTick] = platform::sys::GetTickCount() + 1;
    EXPECT_FALSE(bcast::EngineGetOutputStats(id, stats));
    EXPECT_FALSE(bcast::EngineGetOutputStats(id + 1000, stats));
}

// An encoder that falls behind holds at most a few pictures: the oldest waiting picture makes
// room for the newest, and every output of the configuration counts it. Sound is not dropped.
TEST_F(Engine, AnEncoderBehindKeepsOnlyTheNewestPicturesAndEveryOutputCountsTheDrops) {
    // No muxer thread starts, and the configuration is built directly instead of through the
    // engine, so the test itself can play the slow encoder and take the input when it likes.
    bcast::SetMuxThreadStarter([](std::shared_ptr<bcast::server>, int32_t) {});
    auto configuration = std::make_shared<bcast::server>(Format(), Settings("behind.mp4"));
    auto first = configuration->ServerAddOutput("a.mp4", "");
    auto second = configuration->ServerAddOutput("b.mp4", "");
    ASSERT_TRUE(first && second);
    const auto frame = kvtest::MakeFrame(kWidth, kHeight, 0);
    constexpr int kQueued = 20;
    for (int i = 0; i < kQueued; ++i) {
        auto* picture = static_cast<uint8_t*>(std::malloc(frame.size()));
        std::memcpy(picture, frame.data(), frame.size());
        ASSERT_TRUE(configuration->QueueInput('v', std::make_shared<bcast::endata_t>(picture, frame.size(), i * 33)));
        // Only the number of audio blocks matters here; their 16 bytes are never filled in.
        ASSERT_TRUE(configuration->QueueInput('a', std::make_shared<bcast::endata_t>(static_cast<uint8_t*>(std::malloc(16)), 16, i)));
    }
    std::vector<int64_t> stamps;
    while (auto picture = configuration->TakeInput('v')) stamps.push_back(picture->stamp);
    const size_t kept = bcast::server::kMaxQueuedPictures;
    ASSERT_EQ(stamps.size(), kept);
    // The survivors are the last ones queued, still in order. With a limit of 4, for example, they
    // would be pictures 16 to 19 with stamps 528 to 627.
    for (size_t i = 0; i < kept; ++i) EXPECT_EQ(stamps[i], static_cast<int64_t>(kQueued - kept + i) * 33);
    int blocks = 0;
    while (configuration->TakeInput('a')) ++blocks;
    EXPECT_EQ(blocks, kQueued);
    for (const auto& output : {first, second})
        EXPECT_EQ(output->StatsSnapshot().droppedPictures, kQueued - kept);
    bcast::SetMuxThreadStarter(nullptr);
}

}  // namespace
