/*
 * Builds events on the kernel's eventfd counter: non-zero means set, and a read takes it back to
 * zero. The waits all end in one loop that polls the descriptors up to a monotonic deadline and
 * then tries to consume a ready event; waiting for one event is a group of one. The poll is only a
 * hint: for an auto-reset event the read decides which waiter gets it.
 */
#include "platform/sys/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/sys/clock.h"

namespace platform::sys {
namespace {

constexpr int64_t kNoDeadline = INT64_MAX;

}  // namespace

Event::Event(bool manualReset, bool initiallySet)
    : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), manual_(manualReset) {
    if (fd_ < 0) throw std::runtime_error("eventfd failed");
    if (initiallySet) Set();
}

Event::~Event() { close(fd_); }

void Event::Set() {
    // The counter only needs to be non-zero; a saturated counter (EAGAIN) is already set.
    uint64_t one = 1;
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {}
}

// The descriptor is non-blocking, so resetting an event that is not set returns at once with
// EAGAIN instead of hanging.
void Event::Reset() {
    uint64_t value;
    while (read(fd_, &value, sizeof value) < 0 && errno == EINTR) {}
}

bool Event::IsSet() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool Event::TryConsume() {
    // A manual-reset event is only looked at, so it stays set for the other waiters.
    if (manual_) return IsSet();
    uint64_t value;
    for (;;) {
        if (read(fd_, &value, sizeof value) == sizeof value) return true;
        if (errno != EINTR) return false;
    }
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

bool Event::WaitUntilNs(int64_t deadlineNs) {
    Event* self = this;
    return WaitAnyUntilNs(std::span<Event* const>(&self, 1), deadlineNs) == 0;
}

int Event::WaitAny(std::span<Event* const> events, uint32_t timeoutMs) {
    // The product needs 64 bits: 5000 ms is already 5000000000 ns.
    return WaitAnyUntilNs(events, timeoutMs == kInfinite ? kNoDeadline : MonotonicNs() + int64_t{timeoutMs} * 1000000);
}

int Event::WaitAnyUntilNs(std::span<Event* const> events, int64_t deadlineNs) {
    std::vector<pollfd> fds(events.size());
    for (;;) {
        for (size_t i = 0; i < events.size(); ++i) fds[i] = pollfd{events[i]->fd_, POLLIN, 0};
        timespec left{};
        int64_t leftNs = 0;
        if (deadlineNs != kNoDeadline) {
            // Worked out anew on each pass, so signals and lost races do not lengthen the wait. A
            // deadline already past becomes zero, which still polls once.
            leftNs = std::max<int64_t>(deadlineNs - MonotonicNs(), 0);
            left = timespec{static_cast<time_t>(leftNs / 1000000000), static_cast<long>(leftNs % 1000000000)};
        }
        const int n = ppoll(fds.data(), fds.size(), deadlineNs == kNoDeadline ? nullptr : &left, nullptr);
        if (n < 0 && errno != EINTR) return -1;
        for (size_t i = 0; n > 0 && i < events.size(); ++i) {
            // Another waiter may have consumed an auto-reset event between poll and read.
            if ((fds[i].revents & POLLIN) && events[i]->TryConsume()) return static_cast<int>(i);
        }
        // Time is up only after a poll with nothing left to wait; one that began with time left
        // goes round for a last look.
        if (n == 0 && leftNs == 0) return -1;
    }
}

}  // namespace platform::sys
