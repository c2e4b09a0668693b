/*
 * Wraps the raw futex system call, rechecking the word and the time left around each sleep.
 */
#include "platform/sys/futex_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/sys/clock.h"

namespace platform::sys {

bool FutexWaitWhile(uint32_t* word, uint32_t value, int64_t deadlineNs) {
    for (;;) {
        if (std::atomic_ref<uint32_t>(*word).load(std::memory_order_acquire) != value) return true;
        const int64_t leftNs = deadlineNs - MonotonicNs();
        if (leftNs <= 0) return false;
        const timespec left{static_cast<time_t>(leftNs / 1000000000), static_cast<long>(leftNs % 1000000000)};
        // Not FUTEX_PRIVATE_FLAG: the other side is another process.
        if (::syscall(SYS_futex, word, FUTEX_WAIT, value, &left, nullptr, 0) == 0) return true;
        // The word changed before the sleep began, a signal came or time ran out: the loop reads
        // the word once more before it gives up on the deadline.
        if (errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT) return false;
    }
}

void FutexWake(uint32_t* word, int count) { ::syscall(SYS_futex, word, FUTEX_WAKE, count, nullptr, nullptr, 0); }

}  // namespace platform::sys
