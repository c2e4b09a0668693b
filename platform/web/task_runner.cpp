/*
 * Runs tasks on one thread from a locked queue that the posting threads and the loop share.
 * Posting adds under the lock and then sets an event to wake the loop; the loop takes one task at
 * a time and sleeps when none is due. The thread holds its own reference to the queue, so a thread
 * that outlasts a timed-out stop still has a valid one.
 */
#include "platform/web/task_runner.h"

#include "platform/sys/clock.h"

namespace platform::web {

bool TaskRunner::Start(std::string name) {
    {
        std::lock_guard<std::mutex> guard(queue_->lock);
        // Claimed before the thread exists, so of two concurrent starts only one goes on.
        if (queue_->accepting) return false;
        queue_->accepting = true;
    }
    std::shared_ptr<Queue> queue = queue_;
    if (thread_.Start(std::move(name), [queue](const sys::StopToken& stop) { Run(*queue, stop); })) return true;
    std::lock_guard<std::mutex> guard(queue_->lock);
    queue_->accepting = false;
    return false;
}

bool TaskRunner::Post(Task task) {
    {
        std::lock_guard<std::mutex> guard(queue_->lock);
        if (!queue_->accepting || !task) return false;
        queue_->ready.push_back(std::move(task));
    }
    queue_->work.Set();
    return true;
}

bool TaskRunner::PostAt(int64_t atNs, Task task) {
    {
        std::lock_guard<std::mutex> guard(queue_->lock);
        if (!queue_->accepting || !task) return false;
        queue_->timed.emplace(atNs, std::move(task));
    }
    queue_->work.Set();
    return true;
}

bool TaskRunner::Stop(uint32_t timeoutMs) {
    // Joining from the runner's own thread would wait for itself.
    if (OnThread()) return false;
    {
        std::lock_guard<std::mutex> guard(queue_->lock);
        queue_->accepting = false;
    }
    return thread_.StopAndJoin(timeoutMs);
}

bool TaskRunner::OnThread() const {
    std::lock_guard<std::mutex> guard(queue_->lock);
    return queue_->thread == std::this_thread::get_id();
}

void TaskRunner::Run(Queue& queue, const sys::StopToken& stop) {
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.thread = std::this_thread::get_id();
    }
    for (;;) {
        Task task;
        int64_t nextTimedNs = INT64_MAX;
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            // Timed tasks whose moment has come join the ordered queue.
            const int64_t now = sys::MonotonicNs();
            // Due tasks line up behind those already ready: at 100, tasks timed 90 and 100 move
            // over, and one timed 101 sets the next wake-up.
            while (!queue.timed.empty() && queue.timed.begin()->first <= now) {
                queue.ready.push_back(std::move(queue.timed.begin()->second));
                queue.timed.erase(queue.timed.begin());
            }
            if (!queue.ready.empty()) {
                task = std::move(queue.ready.front());
                queue.ready.pop_front();
            } else if (stop.StopRequested()) {
                // Reached only with nothing ready, so a stop lets posted tasks finish first.
                queue.timed.clear();
                return;
            } else if (!queue.timed.empty()) {
                nextTimedNs = queue.timed.begin()->first;
            }
        }
        if (task) {
            // Runs with the lock released, since a task may itself post.
            task();
            continue;
        }
        // New work must end the wait too: a task may be timed earlier than the one being waited
        // for.
        sys::Event* events[] = {&stop.StopEvent(), &queue.work};
        if (nextTimedNs == INT64_MAX)
            sys::Event::WaitAny(events);
        else
            sys::Event::WaitAnyUntilNs(events, nextTimedNs);
    }
}

}  // namespace platform::web
