#pragma once
// A set of short-lived worker threads started one by one, each on a task of its own: finished
// threads are joined as new ones start, and the owner waits for all of them a bounded time.
//
// The owner's thread only. The destructor asks every remaining thread to stop and waits up to
// kStopWaitMs; a thread that overruns is detached and logged by platform::sys::Thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/thread.h"

namespace kestrava {

class ShortThreads {
public:
    static constexpr uint32_t kStopWaitMs = 2000;

    ShortThreads() = default;
    ~ShortThreads();
    ShortThreads(const ShortThreads&) = delete;
    ShortThreads& operator=(const ShortThreads&) = delete;

    // False when the thread could not be started.
    bool Start(std::string name, platform::sys::Thread::Body body);
    // Waits up to timeoutMs for every thread started so far; true when all ended.
    bool WaitIdle(uint32_t timeoutMs);

private:
    std::vector<std::unique_ptr<platform::sys::Thread>> threads_;
};

}  // namespace kestrava
