#pragma once
// The muxer's pacing numbers: how long an output may go without data, and how a backlog of
// queued video is cut to whole seconds.
#include <cstddef>
#include <cstdint>

namespace bcast {

inline constexpr int64_t kDefaultIdleLimitSeconds = 3000;
inline constexpr size_t kBacklogPackets = 120;

// Seconds without data after which an output ends: 1e9 / (2 x width x height x rate), the
// integer part; the default when the picture or the rate is empty.
int64_t IdleLimitSeconds(int width, int height, double outputRate);

// The whole frames per second the backlog is cut by: the output rate + 0.0011, truncated
// (30 for 30, 29 for 29.97). 0 below one frame per second: the backlog rule does not apply.
int BacklogDivisor(double outputRate);

// The video packets to skip for `queued` waiting ones: 0 below the backlog threshold, else the
// queue length cut down to whole seconds.
int64_t BacklogSkipCount(size_t queued, int divisor);

}  // namespace bcast
