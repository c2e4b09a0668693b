#pragma once
// Waitable events on eventfd: manual or auto reset, timed waits, waiting for any of several.
#include <cstdint>
#include <initializer_list>
#include <span>

namespace platform::sys {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) set within the time-out; an auto-reset event is
    // consumed by the waiter that sees it.
    bool Wait(uint32_t timeoutMs = kInfinite);
    bool IsSet() const;
    bool IsManualReset() const { return manual_; }
    // The eventfd, readable while the event is set, for poll() beside other descriptors.
    int PollFd() const { return fd_; }

    // Index of the first event that is set (consuming it when auto-reset), or -1 on time-out.
    static int WaitAny(std::span<Event* const> events, uint32_t timeoutMs = kInfinite);
    static int WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs = kInfinite) {
        return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
    }

private:
    bool TryConsume();
    int fd_;
    bool manual_;
};

}  // namespace platform::sys
