/*
 * Each picture is first measured against the unmoved t0, then held back, shifted or accepted. No
 * state is kept: the caller adds t0ShiftNs to its t0 and remembers the last sent slot.
 */
#include "broadcast/pacing_rule.h"

#include <cmath>

namespace bcast {
namespace {

constexpr int64_t kNsPerMs = 1000000;

}  // namespace

double PacingIntervalMs(const StreamFormat& format) {
    if (format.frameRateDen != 0) {
        const double rate = static_cast<double>(format.frameRateNum) / static_cast<double>(format.frameRateDen);
        if (rate > 0.0) return 1000.0 / rate;
    }
    return 33.333333333333336;
}

PacingDecision DecidePacing(const PacingInput& in) {
    const auto place = [&](PacingDecision& decision) {
        const int64_t t0 = in.t0Ns + decision.t0ShiftNs;
        const int64_t sinceStartNs = in.composedNs > t0 ? in.composedNs - t0 : 0;
        decision.stampMs = sinceStartNs / kNsPerMs;
        decision.slot = std::llround(static_cast<double>(sinceStartNs) / (in.intervalMs * kNsPerMs));
    };
    // Compared in 32 bits: stamps and the audio clock wrap together after 49 days.
    const auto lead = [&](const PacingDecision& decision) {
        // Stamp 5 against audio clock 4294967290 gives a lead of 11 across the wrap.
        return static_cast<int32_t>(static_cast<uint32_t>(decision.stampMs) - static_cast<uint32_t>(in.audioClockMs));
    };
    // At 30 pictures per second this is 66 ms, so a lead of 66 passes and 67 holds the picture.
    const int64_t limit = static_cast<int64_t>(2.0 * in.intervalMs);
    const int64_t intervalNs = std::llround(in.intervalMs * kNsPerMs);
    PacingDecision decision;
    place(decision);
    if (lead(decision) > limit) {
        decision.t0ShiftNs = intervalNs;
        return decision;
    }
    if (lead(decision) < -limit) {
        decision.t0ShiftNs = -intervalNs;
        // Placed again because the earlier t0 raises both stamp and slot, and the slot decides
        // sending below.
        place(decision);
    }
    decision.send = decision.slot > in.lastSlot;
    return decision;
}

int64_t AlignedPeriodStart(int64_t t0Ns, int64_t composedNs, double intervalMs) {
    const double intervalNs = intervalMs * kNsPerMs;
    // With a 40 ms interval and a picture 95 ms after t0, 2.375 rounds to 2 slots, so the start
    // becomes t0 + 15 ms.
    const double slots = std::round(static_cast<double>(composedNs - t0Ns) / intervalNs);
    return composedNs - static_cast<int64_t>(std::llround(slots * intervalNs));
}

}  // namespace bcast
