#include "broadcast/stream_channel.h"
#include "broadcast/stream_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> Pairs(const CStrDict& dict) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < dict.Count(); ++i)
        pairs.emplace_back(dict.At(i).key ? dict.At(i).key : "<null>", dict.At(i).value ? dict.At(i).value : "<null>");
    return pairs;
}

}  // namespace

TEST(StreamSettings, CopiesAreDeepAndKeepAbsentTextsAndOrder) {
    auto source = std::make_unique<StreamSettings>();
    source->url = "rtmp://host/app/key";
    source->format.width = 1280;
    source->format.height = 720;
    SetFrameRate(source->format.frameRateNum, source->format.frameRateDen, 29.97);
    source->videoCodec = "libx264";
    for (const char* key : {"v:preset", "v:b", "v:g", "v:a", "v:b0", "v:b1", "v:b2", "v:b3", "v:b4", "v:b5", "v:b6"})
        AssignCString(source->videoOptions.Set(key), key + 2);
    source->videoOptions.Set("v:novalue");

    StreamSettings copy = *source;
    StreamSettings assigned;
    assigned.formatName = "flv";
    AssignCString(assigned.audioOptions.Set("stale"), "x");
    assigned = *source;
    const auto expected = Pairs(source->videoOptions);
    const size_t capacity = source->videoOptions.Capacity();
    source.reset();

    for (const StreamSettings* s : {&copy, &assigned}) {
        EXPECT_EQ(s->url, "rtmp://host/app/key");
        EXPECT_FALSE(s->formatName.has_value());  // absent, not an empty text
        EXPECT_FALSE(s->audioCodec.has_value());
        EXPECT_EQ(s->format.frameRateNum, 2997);
        EXPECT_EQ(s->format.frameRateDen, 100);
        EXPECT_EQ(Pairs(s->videoOptions), expected);
        EXPECT_EQ(s->videoOptions.Capacity(), capacity);
        EXPECT_EQ(s->audioOptions.Count(), 0u);
        EXPECT_EQ(s->videoOptions.At(11).value, nullptr);
    }
    EXPECT_NE(copy.videoOptions.At(0).key, assigned.videoOptions.At(0).key);  // own texts

    StreamSettings& self = copy;
    copy = self;
    EXPECT_EQ(Pairs(copy.videoOptions), expected);
    EXPECT_EQ(copy.url, "rtmp://host/app/key");

    FreeCodecSettings(copy.videoCodec, copy.videoOptions);
    EXPECT_FALSE(copy.videoCodec.has_value());
    EXPECT_EQ(copy.videoOptions.Count(), 0u);
}

TEST(StreamSettings, DefaultsAndFrameRates) {
    StreamSettings s;
    EXPECT_FALSE(s.url || s.formatName || s.videoCodec || s.audioCodec);
    EXPECT_EQ(s.format.frameRateNum, 0);
    EXPECT_EQ(s.format.frameRateDen, 1);
    struct Case { double rate; int64_t num; } cases[] = {{29.97, 2997}, {30.0, 3000}, {29.97f, 2997}, {59.94f, 5994},
                                                         {23.976, 2397}, {24.0f, 2400}};
    for (const auto& c : cases) {
        int64_t num = 0, den = 0;
        SetFrameRate(num, den, c.rate);
        EXPECT_EQ(num, c.num) << c.rate;
        EXPECT_EQ(den, 100);
    }
}

TEST(StreamTarget, CopiesAreIndependentAndRemovalShiftsDown) {
    std::vector<StreamTarget> targets(3);
    for (int i = 0; i < 3; ++i) {
        targets[i].outputId = i;
        targets[i].statusText = "stream " + std::to_string(i);
        targets[i].settings.url = "rtmp://h/" + std::to_string(i);
        AssignCString(targets[i].settings.audioOptions.Set("a:b"), "128K");
    }
    EXPECT_EQ(StreamTarget().outputId, kNoEngineOutput);
    EXPECT_EQ(StreamTarget().state, kStreamClosed);

    StreamTarget copy = targets[1];
    targets.erase(targets.begin());
    targets.push_back(copy);  // may reallocate: elements move
    EXPECT_EQ(targets[0].outputId, 1);
    EXPECT_EQ(targets[1].outputId, 2);
    EXPECT_EQ(targets[0].settings.url, "rtmp://h/1");
    EXPECT_STREQ(targets[2].settings.audioOptions.At(0).value, "128K");
    AssignCString(targets[0].settings.audioOptions.Set("a:b"), "64K");
    EXPECT_STREQ(targets[2].settings.audioOptions.At(0).value, "128K");
}

TEST(StreamRecords, LogNames) {
    const char* kinds[] = {"none", "log", "warning", "error", "state"};
    for (int32_t k = 0; k < 5; ++k) EXPECT_STREQ(StreamEventKindName(k), kinds[k]);
    const char* states[] = {"none", "opening", "opened", "alive", "paused", "closing", "closed", "error"};
    for (int32_t s = 0; s < 8; ++s) EXPECT_STREQ(StreamStateName(s), states[s]);
    for (int32_t other : {-1, 8, 100, INT32_MIN}) {
        EXPECT_STREQ(StreamStateName(other), "unknown") << other;
        EXPECT_STREQ(StreamEventKindName(other), "unknown") << other;
    }
    EXPECT_STREQ(StreamEventKindName(5), "unknown");
}

TEST(StreamChannel, DefaultsAndIndependentCopies) {
    StreamChannel channel;
    EXPECT_EQ(channel.streamIndex, -1);
    EXPECT_EQ(channel.serviceIndex, 0);
    EXPECT_EQ(channel.active, 1);
    EXPECT_TRUE(channel.displayName.empty() && channel.url.empty() && channel.preset.empty());
    channel.streamKey = "secret";
    StreamChannel copy = channel;
    channel.streamKey = "other";
    EXPECT_EQ(copy.streamKey, "secret");
}
