// The pacing rule on plain numbers: a small simulator plays the pictures of a canvas (composed at
// given times) through the rule, so stamps and slots are checked exactly over many frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "broadcast/pacing_rule.h"

namespace {

using bcast::DecidePacing;
using bcast::PacingDecision;

constexpr int64_t kMs = 1000000;

struct Sent {
    int64_t index;  // which picture
    int64_t stampMs;
    int64_t slot;
};

// Plays pictures composed at composedNs(i), i = 0..count-1, from t0 = 0; the audio clock is a
// function of the composition time in ms. Returns the pictures sent.
std::vector<Sent> Play(double intervalMs, int count, const std::function<int64_t(int64_t)>& composedNs,
                       const std::function<int64_t(int64_t)>& audioAt) {
    std::vector<Sent> sent;
    int64_t lastSlot = -1;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = composedNs(i);
        const PacingDecision d = DecidePacing({at, 0, audioAt(at / kMs), lastSlot, intervalMs});
        if (!d.send) continue;
        sent.push_back({i, d.stampMs, d.slot});
        lastSlot = d.slot;
    }
    return sent;
}

// The mixer's clock: whole blocks of 23.22 ms delivered by the time given.
int64_t AudioInStep(int64_t ms) {
    const auto blocks = static_cast<int64_t>(static_cast<double>(ms) / 23.219954648526077);
    return static_cast<int64_t>(static_cast<double>(blocks) * 23.219954648526077) + 23;
}

TEST(PacingRule, IntervalFollowsTheFrameRateAndFallsBackTo30PerSecond) {
    struct Case {
        int64_t num, den;
        double expected;
    } cases[] = {
        {2500, 100, 40.0},
        {3000, 100, 1000.0 / 30.0},
        {2997, 100, 1000.0 / 29.97},
        {6000, 100, 1000.0 / 60.0},
        {3000, 0, 33.333333333333336},  // denominator 0
        {0, 100, 33.333333333333336},
        {-2500, 100, 33.333333333333336},
    };
    for (const Case& c : cases) {
        StreamFormat format;
        format.frameRateNum = c.num;
        format.frameRateDen = c.den;
        EXPECT_DOUBLE_EQ(bcast::PacingIntervalMs(format), c.expected) << c.num << "/" << c.den;
    }
}

TEST(PacingRule, WithoutAudioAt25PerSecondThreeFramesGoAndEveryLaterOneWaitsForTheSound) {
    const auto sent = Play(40.0, 200, [](int64_t i) { return i * 40 * kMs; }, [](int64_t) { return 0; });
    ASSERT_EQ(sent.size(), 3u);
    for (int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].index, i);
        EXPECT_EQ(sent[i].stampMs, i * 40);
    }
}

TEST(PacingRule, ACanvasInStepWithTheSoundSendsEveryPictureStampedWithItsCompositionTime) {
    const double e = 1000.0 / 30.0;
    const auto sent = Play(e, 900, [&](int64_t i) { return std::llround(static_cast<double>(i) * e * kMs); }, AudioInStep);
    ASSERT_EQ(sent.size(), 900u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].slot, static_cast<int64_t>(i)) << i;
        EXPECT_EQ(sent[i].stampMs, static_cast<int64_t>(static_cast<double>(i) * e)) << i;
    }
}

// Passes the canvas missed leave their slots empty (the encoders fill them); the stamps keep the
// time line, so it neither shrinks nor runs ahead.
TEST(PacingRule, MissedAndLatePassesKeepEveryPictureOnItsOwnSlot) {
    const double e = 1000.0 / 30.0;
    std::vector<int64_t> composedAt;
    for (int64_t tick = 0; tick < 300; ++tick)
        if (tick % 10 != 9) composedAt.push_back(std::llround(static_cast<double>(tick) * e * kMs));
    const auto sent = Play(e, static_cast<int>(composedAt.size()), [&](int64_t i) { return composedAt[i]; }, AudioInStep);
    ASSERT_EQ(sent.size(), 270u);
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].slot, static_cast<int64_t>(i / 9 * 10 + i % 9)) << i;
    EXPECT_EQ(sent.back().stampMs, 9933);  // tick 298
}

// A canvas faster than the stream gives one picture per slot; a picture composed twice in one
// slot goes once.
TEST(PacingRule, PicturesOfAFasterCanvasGoOncePerSlot) {
    const double e = 1000.0 / 30.0;
    const auto sent = Play(e, 598, [](int64_t i) { return std::llround(static_cast<double>(i) * 1e9 / 60.0); }, AudioInStep);
    ASSERT_EQ(sent.size(), 300u);
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].slot, static_cast<int64_t>(i)) << i;
}

TEST(PacingRule, LimitIsTwiceTheIntervalTruncated) {
    const double e = 1000.0 / 29.97;  // limit 66, interval 33366700 ns
    // A picture composed 100 ms after the start, in slot 3.
    struct Case {
        int64_t audioMs;
        bool sent;
        int64_t stampMs, slot, t0ShiftNs;
    } cases[] = {
        {34, true, 100, 3, 0},             // video 66 ahead
        {33, false, 100, 3, 33366700},     // 67 ahead: held back, the period starts later
        {166, true, 100, 3, 0},            // 66 behind
        {167, true, 133, 4, -33366700},    // 67 behind: the period starts earlier, a slot is left out
    };
    for (const Case& c : cases) {
        const PacingDecision d = DecidePacing({100 * kMs, 0, c.audioMs, 2, e});
        EXPECT_EQ(d.send, c.sent) << c.audioMs;
        EXPECT_EQ(d.stampMs, c.stampMs) << c.audioMs;
        EXPECT_EQ(d.slot, c.slot) << c.audioMs;
        EXPECT_EQ(d.t0ShiftNs, c.t0ShiftNs) << c.audioMs;
    }
    // A picture composed before the period start is stamped 0.
    EXPECT_EQ(DecidePacing({5 * kMs, 10 * kMs, 0, -1, e}).stampMs, 0);
}

// Sound that starts late holds the pictures back until it comes, then they go in step with it;
// sound that runs fast takes the pictures along.
TEST(PacingRule, TheVideoFollowsTheSoundWhenItStartsLateOrRunsFast) {
    const double e = 1000.0 / 30.0;
    int64_t t0 = 0, lastSlot = -1;
    std::vector<int64_t> sentAt;
    for (int64_t i = 0; i < 120; ++i) {
        const int64_t composedMs = std::llround(static_cast<double>(i) * e);
        // No sound for the first 500 ms; then sound from 0 ms on at 1.5 times the rate.
        const int64_t audioMs = composedMs < 500 ? 0 : (composedMs - 500) * 3 / 2;
        const PacingDecision d = DecidePacing({composedMs * kMs, t0, audioMs, lastSlot, e});
        t0 += d.t0ShiftNs;
        if (!d.send) continue;
        lastSlot = d.slot;
        const int64_t lead = d.stampMs - audioMs;
        if (composedMs >= 1000) EXPECT_LE(std::abs(lead), 66) << i;  // once the sound has come
        sentAt.push_back(i);
    }
    ASSERT_FALSE(sentAt.empty());
    EXPECT_LE(sentAt[2], 3);   // the first pictures go at once
    EXPECT_GT(sentAt[3], 14);  // then wait for the sound
}

TEST(PacingRule, ThePeriodStartLocksToTheCanvasTicksByLessThanHalfAnInterval) {
    const double e = 1000.0 / 30.0;
    struct Case {
        int64_t composedNs;
        int64_t expected;
    } cases[] = {
        {std::llround(e * kMs) + 16 * kMs, 16 * kMs},  // a tick 16 ms after the start
        {std::llround(e * kMs) - 16 * kMs, -16 * kMs},
        {std::llround(3 * e * kMs) + 5 * kMs, 5 * kMs},
    };
    for (const Case& c : cases) {
        const int64_t t0 = bcast::AlignedPeriodStart(0, c.composedNs, e);
        EXPECT_NEAR(static_cast<double>(t0), static_cast<double>(c.expected), 2.0) << c.composedNs;
        const double slots = static_cast<double>(c.composedNs - t0) / (e * kMs);
        EXPECT_NEAR(slots, std::round(slots), 1e-6) << c.composedNs;
    }
}

}  // namespace
