#include "platform/sys/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace platform::sys {
namespace {

using SteadyClock = std::chrono::steady_clock;

int RemainingMs(SteadyClock::time_point deadline, uint32_t timeoutMs) {
    if (timeoutMs == kInfinite) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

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

void Event::Reset() {
    uint64_t value;
    while (read(fd_, &value, sizeof value) < 0 && errno == EINTR) {}
}

bool Event::IsSet() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool Event::TryConsume() {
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

int Event::WaitAny(std::span<Event* const> events, uint32_t timeoutMs) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs == kInfinite ? 0 : timeoutMs);
    std::vector<pollfd> fds(events.size());
    for (;;) {
        for (size_t i = 0; i < events.size(); ++i) fds[i] = pollfd{events[i]->fd_, POLLIN, 0};
        int wait = RemainingMs(deadline, timeoutMs);
        int n = poll(fds.data(), fds.size(), wait);
        if (n < 0 && errno != EINTR) return -1;
        for (size_t i = 0; n > 0 && i < events.size(); ++i) {
            // Another waiter may have consumed an auto-reset event between poll and read.
            if ((fds[i].revents & POLLIN) && events[i]->TryConsume()) return static_cast<int>(i);
        }
        if (n == 0 && wait == 0) return -1;
    }
}

}  // namespace platform::sys
