#include "platform/sys/named_event.h"

#include <atomic>

#include "platform/sys/clock.h"
#include "platform/sys/futex_word.h"

namespace platform::sys {

void NamedEvent::Set() {
    if (!IsOpen()) return;
    std::atomic_ref<uint32_t>(*Word()).store(1, std::memory_order_release);
    FutexWake(Word(), 1);
}

bool NamedEvent::Wait(uint32_t timeoutMs) {
    if (!IsOpen()) return false;
    const int64_t deadlineNs = MonotonicNs() + int64_t{timeoutMs} * 1000000;
    std::atomic_ref<uint32_t> word(*Word());
    for (;;) {
        // Another process may write anything into the word: any non-zero value counts as set.
        if (word.exchange(0, std::memory_order_acq_rel) != 0) return true;
        if (!FutexWaitWhile(Word(), 0, deadlineNs)) return false;
    }
}

}  // namespace platform::sys
