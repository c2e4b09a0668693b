// The pacing rule on plain numbers: a small simulator plays the pacing thread's passes (sleep,
// ask, send) on a time line of its own, so rates and stamps are checked exactly over many ticks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "broadcast/pacing_rule.h"

namespace {

using bcast::DecidePacing;
using bcast::PacingAction;
using bcast::PacingDecision;

constexpr int64_t kMs = 1000000;

struct Tick {
    int64_t atMs;                 // wall time of the decision
    PacingAction action;
    std::vector<int64_t> stamps;  // sent stamps
};

// Plays `ticks` passes of the pacing thread from t0 = 0; the audio clock is a function of wall ms.
std::vector<Tick> Play(double intervalMs, int ticks, const std::function<int64_t(int64_t)>& audioAt) {
    std::vector<Tick> played;
    int64_t nowNs = 0, t0 = 0, n = 0;
    while (static_cast<int>(played.size()) < ticks) {
        PacingDecision d = DecidePacing({n, t0, nowNs, audioAt(nowNs / kMs), intervalMs});
        if (d.action == PacingAction::kWait) {
            EXPECT_GT(d.waitMs, 0);
            nowNs += d.waitMs * kMs;
            continue;
        }
        Tick tick{nowNs / kMs, d.action, {}};
        if (d.action != PacingAction::kSkip) tick.stamps.push_back(d.stamps[0]);
        if (d.action == PacingAction::kSendTwice) tick.stamps.push_back(d.stamps[1]);
        played.push_back(tick);
        t0 += d.t0ShiftNs;
        n = d.nextN;
    }
    return played;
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

TEST(PacingRule, WithoutAudioAt25PerSecondThreeFramesGoAndEveryLaterTickIsSkipped) {
    const auto ticks = Play(40.0, 200, [](int64_t) { return 0; });
    ASSERT_EQ(ticks.size(), 200u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ticks[i].action, PacingAction::kSend) << i;
        EXPECT_EQ(ticks[i].stamps, std::vector<int64_t>{i * 40}) << i;
    }
    for (size_t i = 3; i < ticks.size(); ++i) EXPECT_EQ(ticks[i].action, PacingAction::kSkip) << i;
    // Skipped ticks keep the wall-clock pace: one every 40 ms, exactly.
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i].atMs, static_cast<int64_t>(i) * 40) << i;
}

TEST(PacingRule, AudioInStepSendsEveryFrameAtTheExactRate) {
    // Audio blocks every 23.22 ms, as the mixer delivers them.
    const double e = 1000.0 / 30.0;
    const auto ticks = Play(e, 900, [](int64_t ms) { 
        const int64_t blocks = static_cast<int64_t>(static_cast<double>(ms) / 23.219954648526077);
        return static_cast<int64_t>(static_cast<double>(blocks) * 23.219954648526077);
    });
    for (size_t i = 0; i < ticks.size(); ++i) {
        ASSERT_EQ(ticks[i].action, PacingAction::kSend) << i;
        EXPECT_EQ(ticks[i].stamps[0], static_cast<int64_t>(static_cast<double>(i) * e)) << i;
        EXPECT_EQ(ticks[i].atMs, ticks[i].stamps[0]) << i;
    }
    EXPECT_EQ(ticks.back().atMs, 29966);  // 900 frames in 30 s
}

TEST(PacingRule, LaggingVideoIsSentTwicePerTickUntilWithinTwoIntervals) {
    // The audio clock stands 500 ms ahead of the wall clock.
    const auto ticks = Play(40.0, 12, [](int64_t ms) { return ms + 500; });
    // Per tick the video gains one interval on the audio: -500, -460, ..., -100 are behind the limit.
    std::vector<int64_t> stamps;
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].atMs, static_cast<int64_t>(i) * 40) << "pace unchanged, tick " << i;
        if (i < 11) {
            EXPECT_EQ(ticks[i].action, PacingAction::kSendTwice) << i;
        } else {
            EXPECT_EQ(ticks[i].action, PacingAction::kSend) << i;
        }
        stamps.insert(stamps.end(), ticks[i].stamps.begin(), ticks[i].stamps.end());
    }
    // Consecutive stamps throughout: 0, 40, 80, ...
    for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i], static_cast<int64_t>(i) * 40) << i;
    // The last doubled tick leaves the lag at 60 ms, within the 80 ms limit.
    EXPECT_EQ(ticks[11].stamps[0] - (ticks[11].atMs + 500), -60);
}

TEST(PacingRule, LimitIsTwiceTheIntervalTruncated) {
    const double e = 1000.0 / 29.97;  // limit 66
    // Frame 3 is stamped trunc(3e) = 100 ms and due at 100 ms.
    struct Case {
        int64_t audioMs;
        PacingAction expected;
    } cases[] = {
        {34, PacingAction::kSend},        // video 66 ahead
        {33, PacingAction::kSkip},        // 67 ahead
        {166, PacingAction::kSend},       // 66 behind
        {167, PacingAction::kSendTwice},  // 67 behind
    };
    for (const Case& c : cases) {
        const PacingDecision d = DecidePacing({3, 0, 100 * kMs, c.audioMs, e});
        EXPECT_EQ(d.action, c.expected) << c.audioMs;
        EXPECT_EQ(d.stamps[0], 100);
    }
}

TEST(PacingRule, FrameNotDueWaitsTheRestOfItsInterval) {
    const PacingDecision early = DecidePacing({1, 0, 10 * kMs + 999999, 0, 40.0});
    EXPECT_EQ(early.action, PacingAction::kWait);
    EXPECT_EQ(early.elapsedMs, 10);
    EXPECT_EQ(early.waitMs, 30);
    EXPECT_EQ(early.nextN, 1);
    const PacingDecision due = DecidePacing({1, 0, 40 * kMs, 0, 40.0});
    EXPECT_EQ(due.action, PacingAction::kSend);
    EXPECT_EQ(due.nextN, 2);
}

TEST(PacingRule, PeriodStartMovesByWholeMicrosecondsOfOneInterval) {
    const double e = 1000.0 / 29.97;  // 33366.7 us -> 33366 us
    const PacingDecision skip = DecidePacing({3, 0, 100 * kMs, 0, e});
    EXPECT_EQ(skip.action, PacingAction::kSkip);
    EXPECT_EQ(skip.t0ShiftNs, 33366000);
    EXPECT_EQ(skip.nextN, 3);
    const PacingDecision twice = DecidePacing({3, 0, 100 * kMs, 1000, e});
    EXPECT_EQ(twice.action, PacingAction::kSendTwice);
    EXPECT_EQ(twice.t0ShiftNs, -33366000);
    EXPECT_EQ(twice.stamps[1], 133);
    EXPECT_EQ(twice.nextN, 5);
}

}  // namespace
