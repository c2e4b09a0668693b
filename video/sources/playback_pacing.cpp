/*
 * Computes playback waits purely from its arguments; what must survive between calls lives in the
 * caller's PictureTiming and SoundPace.
 */
#include "video/sources/playback_pacing.h"

#include <algorithm>
#include <cmath>

namespace vcapture {

namespace {

constexpr double kLongestDelay = 1.0;
constexpr double kFarFromSound = 10.0;
constexpr double kSmallestThreshold = 0.01;
constexpr double kFallbackFrameRate = 25.0;

bool Usable(double rate) { return std::isfinite(rate) && rate > 0.0; }

}  // namespace

double PlaybackFrameRate(double guessed, double average) {
    if (Usable(guessed)) return guessed;
    if (Usable(average)) return average;
    return kFallbackFrameRate;
}

double PictureDelay(PictureTiming& timing, double timestamp) {
    double delay = timestamp - timing.lastTimestamp;
    if (delay <= 0.0 || delay >= kLongestDelay) delay = timing.lastDelay;
    // Stored even when the distance was rejected, so after a jump the next distance is measured
    // from the new position.
    timing.lastTimestamp = timestamp;
    timing.lastDelay = delay;
    return delay;
}

double SyncedDelay(double delay, double timestamp, double audioClock) {
    if (audioClock == 0.0) return delay;
    const double diff = timestamp - audioClock;
    if (!(std::fabs(diff) < kFarFromSound)) return delay;
    const double threshold = std::max(kSmallestThreshold, delay);
    const double h = diff + delay;
    // With a delay of 0.04, diff -0.05 gives h -0.01 and no wait, diff -0.1 gives -0.06 (too
    // late), and diff 0.05 gives the doubled 0.18.
    if (h >= -threshold && h < 0.0) return 0.0;
    if (diff >= threshold) return 2.0 * h;
    return h;
}

int64_t BlockSleepMs(SoundPace& pace, int64_t nowNs, double blockMs) {
    if (pace.lastSentNs != 0) pace.latenessMs += double(nowNs - pace.lastSentNs) / 1e6 - pace.lastWaitMs;
    pace.lastSentNs = nowNs;
    if (pace.latenessMs > blockMs) {
        pace.latenessMs = 0.0;
        pace.lastWaitMs = blockMs;
        return 0;
    }
    const double wholeBlock = std::trunc(blockMs);
    const double wholeLateness = std::trunc(pace.latenessMs);
    const int64_t sleepMs = std::max<int64_t>(0, int64_t(wholeBlock - wholeLateness));
    // Carries the fractions forward: with 21.25 ms blocks and exact sleeps, four calls return 21
    // and leave -1.0, so the fifth returns 22.
    pace.latenessMs = (pace.latenessMs - wholeLateness) - (blockMs - wholeBlock);
    pace.lastWaitMs = double(sleepMs);
    return sleepMs;
}

}  // namespace vcapture
