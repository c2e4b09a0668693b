#pragma once
// The streamer's pacing rule: which composed pictures go to the encoders, and with what stamp.
// The canvas sets the pace (one picture per pass); this rule only places each picture on the
// stream's time line, so every case can be checked with plain numbers.
//
// A picture is stamped with the time it was composed, in ms after the period start t0, on the
// clock the sound's blocks are counted on. It is sent when it falls in a later frame slot (slot =
// stamp / e, rounded) than the last picture sent. The video stays slaved to the sound: a stamp
// more than L = trunc(2e) ms ahead of the audio clock is not sent and t0 moves one interval
// later; one more than L behind moves t0 one interval earlier (the encoders then fill the slot).
// So a sound that starts late or stalls holds the pictures back, and one that runs fast takes
// them along. The encoders repeat or drop pictures so that their constant-rate output follows
// the stamps.
#include <cstdint>

#include "broadcast/stream_records.h"

namespace bcast {

// Milliseconds per frame: 1000 / (num / den), or 33.333... when the denominator is 0 or the rate
// is not above 0.
double PacingIntervalMs(const StreamFormat& format);

struct PacingInput {
    int64_t composedNs = 0;    // when the picture was composed
    int64_t t0Ns = 0;          // period start on the same clock
    int64_t audioClockMs = 0;  // stamp of the last audio block of the period
    int64_t lastSlot = -1;     // slot of the last picture sent in the period; -1 for none
    double intervalMs = 0.0;   // e
};

struct PacingDecision {
    bool send = false;
    int64_t stampMs = 0;    // ms after the (moved) t0, never negative
    int64_t slot = 0;       // the picture's frame slot
    int64_t t0ShiftNs = 0;  // added to t0, for this picture and the next ones
};

PacingDecision DecidePacing(const PacingInput& input);

// The period start moved by less than half an interval so that a picture composed at
// `composedNs` lies on a whole slot: a clock that ticks at the stream's rate then gives stamps
// that never sit near the edge of two slots. The first picture of a period is sent at once, at
// the period start; the canvas's next one locks the time line to its ticks.
int64_t AlignedPeriodStart(int64_t t0Ns, int64_t composedNs, double intervalMs);

}  // namespace bcast
