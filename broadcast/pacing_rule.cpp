#include "broadcast/pacing_rule.h"

namespace bcast {
namespace {

constexpr int64_t kNsPerSecond = 1000000000;

// One interval in counter ticks: (trunc(e x 1000) microseconds) x (F / 1000000) with integer
// division, as the stream clock has always moved; F is 10^9 for our nanosecond counter.
int64_t IntervalTicks(double intervalMs) {
    return static_cast<int64_t>(intervalMs * 1000.0) * (kNsPerSecond / 1000000);
}

}  // namespace

double PacingIntervalMs(const StreamFormat& format) {
    if (format.frameRateDen != 0) {
        const double rate = static_cast<double>(format.frameRateNum) / static_cast<double>(format.frameRateDen);
        if (rate > 0.0) return 1000.0 / rate;
    }
    return 33.333333333333336;
}

PacingDecision DecidePacing(const PacingInput& in) {
    PacingDecision decision;
    decision.elapsedMs = (in.nowNs - in.t0Ns) * 1000 / kNsPerSecond;
    const int64_t stamp = static_cast<int64_t>(static_cast<double>(in.n) * in.intervalMs);
    if (stamp - decision.elapsedMs > 0) {
        decision.waitMs = stamp - decision.elapsedMs;
        decision.nextN = in.n;
        return decision;
    }
    // Compared in 32 bits: stamps and the audio clock wrap together after 49 days.
    const int32_t lead = static_cast<int32_t>(static_cast<uint32_t>(stamp) - static_cast<uint32_t>(in.audioClockMs));
    const int64_t limit = static_cast<int64_t>(2.0 * in.intervalMs);
    decision.stamps[0] = stamp;
    if (lead > limit) {
        decision.action = PacingAction::kSkip;
        decision.nextN = in.n;
        decision.t0ShiftNs = IntervalTicks(in.intervalMs);
    } else if (lead < -limit) {
        decision.action = PacingAction::kSendTwice;
        decision.stamps[1] = static_cast<int64_t>(static_cast<double>(in.n + 1) * in.intervalMs);
        decision.nextN = in.n + 2;
        decision.t0ShiftNs = -IntervalTicks(in.intervalMs);
    } else {
        decision.action = PacingAction::kSend;
        decision.nextN = in.n + 1;
    }
    return decision;
}

}  // namespace bcast
