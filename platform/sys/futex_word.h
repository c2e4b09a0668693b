#pragma once
// Waiting on a 32-bit word that may live in memory shared with other processes (a SharedSection):
// a waiter sleeps while the word holds a value, a writer changes it and wakes the sleepers.
// Cross-process futexes: the word must be 4-byte aligned inside a MAP_SHARED mapping.
#include <cstdint>

namespace platform::sys {

// Sleeps while *word == value, until woken or the monotonic deadline (MonotonicNs) passes.
// Returns at once when the word already differs. False when the deadline has passed (or the
// word cannot be waited on).
// Callers re-check the word: a wake-up does not promise a change.
bool FutexWaitWhile(uint32_t* word, uint32_t value, int64_t deadlineNs);
// Wakes up to `count` sleepers on the word.
void FutexWake(uint32_t* word, int count);

}  // namespace platform::sys
