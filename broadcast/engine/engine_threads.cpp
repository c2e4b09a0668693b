/*
 * Keeps the engine's running threads in one process-wide list that owns them until they are
 * joined. Starting a thread first moves the finished ones out under the lock and joins them
 * outside it. Stopping takes the whole list, asks all of its threads to stop and then shares one
 * time bound among the waits.
 */
#include "broadcast/engine/engine_threads.h"

#include <list>
#include <memory>
#include <mutex>
#include <system_error>

#include "base/stop_thread.h"
#include "platform/sys/clock.h"
#include "platform/sys/process_wide.h"

namespace bcast {
namespace {

using ThreadList = std::list<std::unique_ptr<platform::sys::Thread>>;

struct Threads {
    std::mutex lock;  // the list
    ThreadList running;
};

Threads& T() {
    // A thread may still end while the process exits and find its list.
    static platform::sys::NeverDestroyed<Threads> threads;
    return *threads;
}

}  // namespace

void StartEngineThread(std::string name, platform::sys::Thread::Body body) {
    auto thread = std::make_unique<platform::sys::Thread>();
    ThreadList finished;
    {
        std::lock_guard<std::mutex> guard(T().lock);
        for (auto it = T().running.begin(); it != T().running.end();) {
            auto next = std::next(it);
            if ((*it)->Finished()) finished.splice(finished.end(), T().running, it);
            it = next;
        }
    }
    // Their bodies have returned: the joins are immediate.
    for (auto& done : finished) done->Join(platform::sys::kInfinite);
    if (!thread->Start(std::move(name), std::move(body)))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    // Listed only after a successful start, so a failed one leaves no entry behind.
    std::lock_guard<std::mutex> guard(T().lock);
    T().running.push_back(std::move(thread));
}

bool StopEngineThreads(uint32_t boundMs) {
    ThreadList threads;
    {
        std::lock_guard<std::mutex> guard(T().lock);
        threads.swap(T().running);
    }
    // All are asked before the first wait, so they wind down side by side.
    for (auto& thread : threads) thread->RequestStop();
    const uint32_t start = platform::sys::GetTickCount();
    bool allEnded = true;
    for (auto& thread : threads) {
        // Unsigned subtraction stays right when the tick count wraps. Of a bound of 5000 with 1200
        // spent, the next thread gets 3800.
        const uint32_t spent = platform::sys::GetTickCount() - start;
        const uint32_t left = spent < boundMs ? boundMs - spent : 0;
        StopThread(*thread, left);
        if (!thread->Finished()) allEnded = false;
    }
    return allEnded;
}

}  // namespace bcast
