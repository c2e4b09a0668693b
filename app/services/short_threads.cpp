/*
 * Keeps a list of threads that is pruned at each start and emptied by WaitIdle, which the
 * destructor calls after asking them all to stop.
 */
#include "app/services/short_threads.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace kestrava {

ShortThreads::~ShortThreads() {
    for (auto& thread : threads_) thread->RequestStop();
    WaitIdle(kStopWaitMs);
}

bool ShortThreads::Start(std::string name, platform::sys::Thread::Body body) {
    std::erase_if(threads_, [](const auto& thread) { return thread->Finished() && thread->Join(0); });
    auto thread = std::make_unique<platform::sys::Thread>();
    try {
        if (!thread->Start(std::move(name), std::move(body))) return false;
    } catch (const std::system_error&) {
        return false;  // no thread left to make
    }
    threads_.push_back(std::move(thread));
    return true;
}

bool ShortThreads::WaitIdle(uint32_t timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool all = true;
    for (auto& thread : threads_) {
        // The joins share one deadline: if the first thread takes 1500 of 2000 ms, the second gets
        // 500.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Join stands before && so that it still runs after an earlier thread overran.
        all = thread->Join(static_cast<uint32_t>(std::max<int64_t>(0, left.count()))) && all;
    }
    threads_.clear();
    return all;
}

}  // namespace kestrava
