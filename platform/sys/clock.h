#pragma once
// The two clocks: 32-bit milliseconds (wrap-safe differences) and monotonic nanoseconds.
// Code that paces or times out takes an IClock so tests can drive time by hand.
#include <atomic>
#include <cstdint>

namespace platform::sys {

class Event;

// Milliseconds of the monotonic clock, truncated to 32 bits; subtract as uint32_t.
uint32_t GetTickCount();
// Monotonic nanoseconds (the performance counter).
int64_t MonotonicNs();

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t TickMs() const = 0;
    virtual int64_t Ns() const = 0;
    // Sleeps for the duration on this clock's time line.
    virtual void SleepNs(int64_t ns) = 0;
    // Waits for the event until the deadline on this clock's time line (Ns); true when the
    // event was set first (an auto-reset event is then consumed). Never ends early on time.
    virtual bool WaitUntil(Event& event, int64_t deadlineNs) = 0;
};

class SystemClock final : public IClock {
public:
    uint32_t TickMs() const override { return GetTickCount(); }
    int64_t Ns() const override { return MonotonicNs(); }
    void SleepNs(int64_t ns) override;
    bool WaitUntil(Event& event, int64_t deadlineNs) override;
    static SystemClock& Instance();
};

// A clock that moves only when told; SleepNs advances it at once, and so does WaitUntil when
// the event is not set: time jumps to the deadline (never backwards).
class ManualClock final : public IClock {
public:
    explicit ManualClock(int64_t startNs = 0) : ns_(startNs) {}
    uint32_t TickMs() const override { return static_cast<uint32_t>(ns_.load() / 1000000); }
    int64_t Ns() const override { return ns_.load(); }
    void SleepNs(int64_t ns) override { if (ns > 0) ns_ += ns; }
    bool WaitUntil(Event& event, int64_t deadlineNs) override;
    void AdvanceMs(int64_t ms) { ns_ += ms * 1000000; }
    void SetNs(int64_t ns) { ns_ = ns; }

private:
    std::atomic<int64_t> ns_;
};

}  // namespace platform::sys
