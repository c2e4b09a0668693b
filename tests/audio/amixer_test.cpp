#include "audio/amixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sys/event.h"
#include "tests/tools/wait_for.h"

using acapture::CAMixer;

namespace {

std::vector<int16_t> Samples(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

// Samples whose value tells their position, so a test can see which part of a track was mixed.
std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(i % 30000);
    return out;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mixer.setBlockCallback(&MixerTest::OnBlock, this);
        mixer.setLevelCallback(&MixerTest::OnLevel, this);
        mixer.startManual();
    }

    static uint8_t OnBlock(const int16_t* samples, uint64_t count, void* context) {
        static_cast<MixerTest*>(context)->blocks.emplace_back(samples, samples + count);
        return 1;
    }
    static uint8_t OnLevel(const AudioLevelInfo* info, void* context) {
        static_cast<MixerTest*>(context)->levels.push_back(*info);
        return 1;
    }

    bool Push(int32_t track, const std::vector<int16_t>& samples, bool invert = false) {
        return mixer.pushSamples(track, samples.data(), samples.size() * 2, &tag, invert);
    }
    bool IsSilent(const std::vector<int16_t>& block) const {
        for (int16_t s : block)
            if (s != 0) return false;
        return true;
    }

    platform::sys::ManualClock clock;
    CAMixer mixer{clock};
    CAMixer::StepState state;
    AudioLevelInfo tag{1, "Mic", "0", 0.0f};
    std::vector<std::vector<int16_t>> blocks;
    std::vector<AudioLevelInfo> levels;
};

TEST_F(MixerTest, WithoutTracksEverySilentBlockHas2048SamplesAndNoDebt) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mixer.mixStep(state), 1);
    ASSERT_EQ(blocks.size(), 3u);
    for (const auto& block : blocks) {
        EXPECT_EQ(block.size(), 2048u);  // 4096 bytes per period
        EXPECT_TRUE(IsSilent(block));
    }
    EXPECT_EQ(state.debt, 0u);
}

TEST_F(MixerTest, ProducerAtPaceWaitsForTwoBlocksThenPlaysInOrderWithOneBlockOfDebt) {
    std::vector<int16_t> a = Samples(2048, 100), b = Samples(2048, 200), c = Samples(2048, 300);
    EXPECT_TRUE(Push(5, a));
    EXPECT_EQ(mixer.mixStep(state), 1);
    EXPECT_TRUE(IsSilent(blocks.back()));
    EXPECT_EQ(state.debt, 1u);
    Push(5, b);
    EXPECT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back(), a);
    Push(5, c);
    EXPECT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back(), b);
    EXPECT_EQ(state.debt, 1u);  // one block of latency stays queued, never repaid below 11
}

TEST_F(MixerTest, PushAboveTenSecondsIsDroppedWhole) {
    std::vector<int16_t> nearlyFull(1763000 / 2, 1);
    EXPECT_TRUE(Push(1, nearlyFull));
    EXPECT_TRUE(Push(1, Samples(500, 2)));  // exactly 1,764,000 bytes
    EXPECT_TRUE(Push(1, Samples(2, 3)));    // refused, the track still holds bytes
    // Everything mixed comes from the accepted pushes; the refused one never shows up.
    size_t twos = 0;
    for (int i = 0; i < 500; ++i) mixer.mixStep(state);
    Push(1, Samples(4096, 4));  // pushes the tail of the accepted bytes out
    for (int i = 0; i < 5; ++i) mixer.mixStep(state);
    for (const auto& block : blocks)
        for (int16_t s : block) {
            ASSERT_NE(s, 3);
            twos += s == 2;
        }
    EXPECT_EQ(twos, 500u);
}

TEST_F(MixerTest, PushThatWouldPartlyFitIsDroppedWhole) {
    Push(1, std::vector<int16_t>(1763000 / 2, 1));
    Push(1, Samples(1000, 9));  // 2000 bytes: 1000 would fit, none is taken
    size_t nines = 0;
    for (int i = 0; i < 500; ++i) mixer.mixStep(state);
    for (const auto& block : blocks)
        for (int16_t s : block) nines += s == 9;
    EXPECT_EQ(nines, 0u);
}

TEST_F(MixerTest, WorkedExampleOfDebtRepayment) {
    Push(3, Ramp(100000));  // 200,000 bytes: Fmin 50,000 frames
    state.debt = 15;
    EXPECT_EQ(mixer.mixStep(state), 9);
    EXPECT_EQ(state.debt, 0u);
    // 61,440 bytes (30,720 samples) were dropped from the front before mixing.
    EXPECT_EQ(blocks[0][0], 30720 % 30000);
    EXPECT_EQ(blocks[8][2047], static_cast<int16_t>((30720 + 9 * 2048 - 1) % 30000));
}

TEST_F(MixerTest, StaleTrackIsEvictedAndTheDebtRepaid) {
    Push(1, Samples(2000, 7));  // 4000 bytes, then nothing more
    std::vector<int16_t> block = Samples(2048, 1);
    int steps = 0;
    for (; steps < 100; ++steps) {
        Push(2, block);
        mixer.mixStep(state);
        if (!IsSilent(blocks.back())) break;
        if (steps < 20) {
            EXPECT_EQ(state.debt, static_cast<uint64_t>(steps + 1));
        }
    }
    // Track 2 grew 4096 bytes per step; at more than 81,920 bytes track 1 went and the step
    // after that repaid the debt of more than 10 blocks at once.
    EXPECT_GT(steps, 20);
    EXPECT_LT(steps, 25);
    EXPECT_LE(state.debt, 10u);
    for (const auto& b : blocks) {
        for (int16_t s : b) {
            ASSERT_NE(s, 7);
        }
    }
}

TEST_F(MixerTest, SumsClipAtBothEnds) {
    Push(1, Samples(4096, 30000));
    Push(2, Samples(4096, 30000));
    Push(3, Samples(4096, -30000));
    Push(4, Samples(4096, -30000));
    mixer.setMuted(3, true);
    mixer.setMuted(4, true);
    ASSERT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back(), Samples(2048, 32767));
    mixer.setMuted(1, true);
    mixer.setMuted(2, true);
    mixer.setMuted(3, false);
    mixer.setMuted(4, false);
    ASSERT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back(), Samples(2048, -32768));
}

TEST_F(MixerTest, VolumeTruncatesTowardZeroAndOutOfRangeProductsDoNotCrash) {
    mixer.setVolume(1, 0.5f);
    Push(1, Samples(4096, -3));
    ASSERT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back(), Samples(2048, -1));
    mixer.setVolume(1, 1e30f);
    Push(1, Samples(4096, 5));
    mixer.mixStep(state);
    EXPECT_EQ(blocks.back(), Samples(2048, -32768));  // the product does not fit: INT32_MIN, clipped
}

TEST_F(MixerTest, AllMutedGivesOneSilentBlockPerStepWithoutDebt) {
    Push(1, Samples(10000, 5));
    Push(2, Samples(10000, 5));
    mixer.setMuted(1, true);
    mixer.setMuted(2, true);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(state.debt, 0u);
    for (const auto& block : blocks) EXPECT_TRUE(IsSilent(block));
    mixer.setMuted(1, false);
    EXPECT_EQ(mixer.mixStep(state), 2);  // held bytes survived the mute: 20,000 bytes
}

TEST_F(MixerTest, VolumeOutlivesTheTrack) {
    EXPECT_FLOAT_EQ(mixer.getVolume(9), 1.0f);
    EXPECT_FALSE(mixer.setVolume(9, 0.5f));
    Push(9, Samples(100, 1));
    mixer.removeTrack(9);
    mixer.removeTrack(42);  // no such track: nothing happens
    mixer.setMuted(42, true);
    EXPECT_FLOAT_EQ(mixer.getVolume(9), 0.5f);
    Push(9, Samples(4096, 1000));
    ASSERT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back(), Samples(2048, 500));
}

TEST_F(MixerTest, MuteAllStoresNothingKeepsTracksAndReportsNoLevel) {
    Push(1, Samples(4096, 11));
    levels.clear();
    mixer.setMuteAll(true);
    EXPECT_TRUE(mixer.isMuteAll());
    EXPECT_FALSE(Push(1, Samples(4096, 22)));
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(mixer.mixStep(state), 1);
    EXPECT_TRUE(IsSilent(blocks.back()));
    EXPECT_EQ(state.debt, 0u);
    mixer.setMuteAll(false);
    ASSERT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back(), Samples(2048, 11));
}

TEST_F(MixerTest, StoppedMixerRefusesPushesButStillReportsLevels) {
    mixer.stopMixing();
    EXPECT_FALSE(Push(1, Samples(2048, 16384)));
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].kind, 1);
    EXPECT_STREQ(levels[0].name, "Mic");
    EXPECT_STREQ(levels[0].detail, "0");
    EXPECT_NEAR(levels[0].level, -6.02f, 0.01f);
    EXPECT_EQ(CAMixer::levelOf(nullptr, 0), 0.0f);
    int16_t zero = 0;
    EXPECT_EQ(CAMixer::levelOf(&zero, 2), -1000000.0f);
}

TEST_F(MixerTest, InvertNegatesTheAppendedSamples) {
    std::vector<int16_t> samples(4096);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? -32768 : 1234;
    Push(1, samples, true);
    ASSERT_EQ(mixer.mixStep(state), 1);
    EXPECT_EQ(blocks.back()[0], -1234);
    EXPECT_EQ(blocks.back()[1], -32768);
}

// Real time, the one check on the real clock: the thread paces itself by the monotonic clock.
// Counted by the blocks' own times, so a test thread that wakes late does not change the figure;
// the exact schedule is the manual clock's test below.
TEST(MixerThreadTest, EmitsAbout86BlocksInTwoSeconds) {
    struct Stamps {
        std::mutex lock;
        std::vector<int64_t> ns;
        int64_t Span() {
            std::lock_guard<std::mutex> guard(lock);
            return ns.empty() ? 0 : ns.back() - ns.front();
        }
    } stamps;
    CAMixer mixer;
    mixer.setBlockCallback(
        [](const int16_t*, uint64_t, void* c) -> uint8_t {
            auto* s = static_cast<Stamps*>(c);
            std::lock_guard<std::mutex> guard(s->lock);
            s->ns.push_back(platform::sys::MonotonicNs());
            return 1;
        },
        &stamps);
    mixer.startMixing();
    EXPECT_TRUE(mixer.isMixing());
    EXPECT_TRUE(kvtest::WaitUntil([&] { return stamps.Span() >= 2000000000; }));
    mixer.stopMixing();
    EXPECT_FALSE(mixer.isMixing());
    std::lock_guard<std::mutex> guard(stamps.lock);
    ASSERT_FALSE(stamps.ns.empty());
    const int64_t end = stamps.ns.front() + 2000000000;
    auto inWindow = std::count_if(stamps.ns.begin(), stamps.ns.end(), [&](int64_t t) { return t < end; });
    EXPECT_NEAR(static_cast<double>(inWindow), 86, 2);
}

// On a hand-driven clock every sleep lands exactly: the thread's time is its block schedule.
TEST(MixerThreadTest, PacesByTheScheduleOnItsClock) {
    platform::sys::ManualClock clock;
    std::atomic<uint64_t> count{0};
    CAMixer mixer(clock);
    mixer.setBlockCallback(
        [](const int16_t*, uint64_t, void* c) -> uint8_t {
            ++*static_cast<std::atomic<uint64_t>*>(c);
            return 1;
        },
        &count);
    mixer.startMixing();
    // Two seconds of blocks on its clock, however long the real clock takes for them.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return count.load() >= 2 * 86; }));
    mixer.stopMixing();
    ASSERT_GE(count.load(), 2u * 86u);
    const double scheduleMs = static_cast<double>(count.load()) * CAMixer::kBlockPeriodMs;
    EXPECT_NEAR(static_cast<double>(clock.Ns()) / 1e6, scheduleMs, CAMixer::kBlockPeriodMs + 1);
}

TEST(MixerThreadTest, BlockedThreadIsLeftBehindAfterThreeSeconds) {
    // Shared with the thread, which is left behind while it waits in the callback.
    struct Gate {
        platform::sys::Event entered{true};
        platform::sys::Event release{true};
        std::atomic<bool> returned{false};
    };
    auto gate = std::make_shared<Gate>();
    auto mixer = std::make_unique<CAMixer>();
    mixer->setBlockCallback(
        [](const int16_t*, uint64_t, void* c) -> uint8_t {
            auto* g = static_cast<Gate*>(c);
            g->entered.Set();
            g->release.Wait(10000);
            g->returned = true;
            return 1;
        },
        gate.get());
    mixer->startMixing();
    ASSERT_TRUE(gate->entered.Wait(10000));
    auto start = std::chrono::steady_clock::now();
    mixer->stopMixing();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(4500));
    mixer.reset();  // the thread still runs; it holds what it touches
    gate->release.Set();
    // The gate outlives the thread's last use of it.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return gate->returned.load(); }));
}

}  // namespace
