#pragma once
// The streamer's pacing rule: when the next frame is due and what to send, with the video slaved
// to the audio clock. The pacing thread only sleeps and asks this rule, so every case can be
// checked with plain numbers.
//
// Frame n is stamped trunc(n x e) ms after the period start t0. Once due, it is sent when its stamp
// is within L = trunc(2e) ms of the audio clock; further ahead it is skipped and t0 moves one
// interval later; further behind it is sent twice with consecutive stamps and t0 moves one
// interval earlier, so the wall-clock pace never changes.
#include <cstdint>

#include "broadcast/stream_records.h"

namespace bcast {

// Milliseconds per frame: 1000 / (num / den), or 33.333... when the denominator is 0 or the rate
// is not above 0.
double PacingIntervalMs(const StreamFormat& format);

enum class PacingAction {
    kWait,       // the frame is not due yet: sleep `waitMs`, then ask again
    kSend,       // send once at stamps[0]
    kSkip,       // the video is ahead of the audio: send nothing
    kSendTwice,  // the video is behind the audio: send at stamps[0], then at stamps[1]
};

struct PacingInput {
    int64_t n = 0;             // frames paced in the current period
    int64_t t0Ns = 0;          // period start on the monotonic clock
    int64_t nowNs = 0;
    int64_t audioClockMs = 0;  // stamp of the last audio block
    double intervalMs = 0.0;   // e
};

struct PacingDecision {
    PacingAction action = PacingAction::kWait;
    int64_t elapsedMs = 0;   // the video clock: whole ms since t0
    int64_t waitMs = 0;      // kWait only
    int64_t stamps[2] = {0, 0};
    int64_t nextN = 0;       // n for the next pass
    int64_t t0ShiftNs = 0;   // added to t0 for the next pass
};

PacingDecision DecidePacing(const PacingInput& input);

}  // namespace bcast
