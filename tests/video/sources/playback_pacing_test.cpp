#include "video/sources/playback_pacing.h"

#include <cmath>

#include <gtest/gtest.h>

using vcapture::BlockSleepMs;
using vcapture::PictureDelay;
using vcapture::PictureTiming;
using vcapture::SoundPace;
using vcapture::SyncedDelay;

namespace {

constexpr double kTolerance = 1e-9;
constexpr int64_t kMs = 1000000;

TEST(PlaybackPacing, AFileWithoutAUsableRatePlaysAtItsAverageElseAt25) {
    const double nan = std::nan("");
    const double infinity = HUGE_VAL;
    struct Case {
        double guessed, average, expected;
    };
    const Case cases[] = {
        {30.0, 25.0, 30.0}, {29.97, 0.0, 29.97}, {0.0, 24.0, 24.0}, {nan, 50.0, 50.0}, {infinity, 0.0, 25.0},
        {-5.0, nan, 25.0},  {0.0, 0.0, 25.0},    {0.0, -infinity, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.guessed << " " << c.average);
        EXPECT_DOUBLE_EQ(vcapture::PlaybackFrameRate(c.guessed, c.average), c.expected);
    }
}

TEST(PlaybackPacing, PicturesOfAFileWithoutSoundWaitTheirOwnDistance) {
    // Each row: the next picture's timestamp and the wait it gets (seconds).
    struct Step {
        double timestamp;
        double delay;
    };
    const Step steps[] = {
        {0.00, 0.00},  // the first picture has no distance yet
        {0.04, 0.04},
        {0.08, 0.04},
        {0.08, 0.04},  // same time again: the last good wait
        {0.05, 0.04},  // backwards: the last good wait
        {1.05, 0.04},  // a second or more: the last good wait
        {1.10, 0.05},
        {1.95, 0.85},  // just under a second is kept
    };
    PictureTiming timing;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.timestamp);
        const double delay = PictureDelay(timing, step.timestamp);
        EXPECT_NEAR(delay, step.delay, kTolerance);
        // Without sound the wait is the picture's own.
        EXPECT_NEAR(SyncedDelay(delay, step.timestamp, 0.0), step.delay, kTolerance);
        EXPECT_DOUBLE_EQ(timing.lastTimestamp, step.timestamp);
    }
}

TEST(PlaybackPacing, PicturesFollowTheSound) {
    struct Case {
        const char* name;
        double delay, timestamp, audioClock, expected;
    };
    const Case cases[] = {
        {"sound 50 ms ahead at 30 fps: shown at once", 0.033, 10.0, 10.05, 0.0},
        {"picture 200 ms behind: dropped", 0.040, 10.0, 10.2, -0.16},
        {"picture 60 ms ahead: twice its catch-up", 0.040, 10.06, 10.0, 0.2},
        {"picture just in step", 0.040, 10.0, 10.0, 0.04},
        {"picture 5 ms ahead, below the threshold", 0.040, 10.005, 10.0, 0.045},
        {"a tiny delay still has a 10 ms threshold", 0.001, 10.0, 10.005, 0.0},
        {"more than 10 s away keeps its delay", 0.040, 30.0, 15.0, 0.04},
        {"more than 10 s behind keeps its delay", 0.040, 1.0, 12.0, 0.04},
        {"no sound yet keeps its delay", 0.040, 3.0, 0.0, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(SyncedDelay(c.delay, c.timestamp, c.audioClock), c.expected, kTolerance);
    }
}

TEST(PlaybackPacing, SoundCarriesItsLatenessFromBlockToBlock) {
    const double block = 1000.0 * 1024 / 44100;  // 23.2199... ms
    // Each row: how long after the previous block this one goes out, the sleep it gets and the
    // lateness carried on.
    struct Step {
        const char* name;
        int64_t afterNs;
        int64_t sleepMs;
        double latenessMs;
    };
    const Step steps[] = {
        {"the first block sleeps its whole milliseconds", 0, 23, -0.2199546},
        {"on time: the fraction is carried", 23 * kMs, 23, -0.4399093},
        {"1.5 ms late: sleeps a millisecond less", 24500000, 22, -0.1598639},
        {"30 ms late after a 23 ms block: no sleep, lateness starts again", 52 * kMs, 0, 0.0},
        {"then the block counts as having waited its duration", int64_t(block * kMs), 23, -0.2199546},
    };
    SoundPace pace;
    int64_t now = 1000 * kMs;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        now += step.afterNs;
        EXPECT_EQ(BlockSleepMs(pace, now, block), step.sleepMs);
        EXPECT_NEAR(pace.latenessMs, step.latenessMs, 1e-6);
        EXPECT_EQ(pace.lastSentNs, now);
    }
}

}  // namespace
