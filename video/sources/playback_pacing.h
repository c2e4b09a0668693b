#pragma once
// The timing rules of media-file playback, kept free of threads and clocks so that each rule can
// be checked on its own: how long a picture waits before the next, how that wait follows the
// sound, and how the sound sender carries its lateness from block to block.
#include <cstdint>

namespace vcapture {

// The rate a file plays at: the guessed rate, else (0 or not finite) the stream's average rate,
// else 25 frames per second. The waits divided by it are then always bounded.
double PlaybackFrameRate(double guessed, double average);

// The last picture's timestamp and wait (seconds), both 0 at the start of a playback.
struct PictureTiming {
    double lastTimestamp = 0.0;
    double lastDelay = 0.0;
};

// The wait after a picture with this timestamp: the distance to the previous picture, or the
// previous wait when that distance is 0 or less, or a second or more. Remembers both.
double PictureDelay(PictureTiming& timing, double timestamp);

// The wait corrected against the sound: the picture catches up when it is behind (a negative
// result means it is too late to show) and waits longer when it is ahead. An audio clock of 0
// (no sound yet) and distances of 10 s or more leave the wait alone.
double SyncedDelay(double delay, double timestamp, double audioClock);

// The sound sender's carry: the lateness it has built up, when the last block went out
// (nanoseconds, 0 = none yet) and how long that block was meant to wait.
struct SoundPace {
    double latenessMs = 0.0;
    int64_t lastSentNs = 0;
    double lastWaitMs = 0.0;
};

// Called as a block goes out at `nowNs`: the whole milliseconds to sleep after it. A sender
// that has fallen more than one block behind sends without sleeping and starts counting again.
int64_t BlockSleepMs(SoundPace& pace, int64_t nowNs, double blockMs);

}  // namespace vcapture
