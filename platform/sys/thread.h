#pragma once
// A named worker thread that stops cooperatively. Nothing here ever kills a thread: a thread
// that does not end within the caller's bound is detached, and its state stays alive through
// shared ownership until its body returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/sys/event.h"

namespace platform::sys {

// What a thread body sees: the stop request, and waits that end early when stop is asked.
class StopToken {
public:
    explicit StopToken(std::shared_ptr<Event> stop) : stop_(std::move(stop)) {}
    bool StopRequested() const { return stop_->IsSet(); }
    // Sleeps up to timeoutMs; true when stop was requested (at once or during the sleep).
    bool SleepFor(uint32_t timeoutMs) const { return stop_->Wait(timeoutMs); }
    // The manual-reset stop event, for Event::WaitAny together with the body's own events.
    Event& StopEvent() const { return *stop_; }

private:
    std::shared_ptr<Event> stop_;
};

class Thread {
public:
    using Body = std::function<void(const StopToken&)>;

    Thread() = default;
    ~Thread();  // asks the thread to stop and waits for it without bound if it still runs
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when a thread already runs in this object.
    bool Start(std::string name, Body body);
    void RequestStop();
    // Waits up to timeoutMs for the body to return. True when it ended (or never ran);
    // false when it is still running: it is then detached and this object is free again.
    bool Join(uint32_t timeoutMs);
    // Requests stop, then Join.
    bool StopAndJoin(uint32_t timeoutMs) { RequestStop(); return Join(timeoutMs); }

    bool Joinable() const { return thread_.joinable(); }
    bool Finished() const;
    const std::string& Name() const { return name_; }

private:
    struct Shared {
        std::shared_ptr<Event> stop = std::make_shared<Event>(true);
        Event done{true};
    };
    std::string name_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace platform::sys
