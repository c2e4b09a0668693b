#pragma once
// The framework's "UI" thread: one named thread that runs posted tasks one at a time, in the
// order they were posted, and timed tasks once their moment (monotonic clock) has come. Browser
// handlers run here too, so a handler never races another handler or a task.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace platform::web {

class TaskRunner {
public:
    using Task = std::function<void()>;

    TaskRunner() = default;
    ~TaskRunner() { Stop(kStopBoundMs); }
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    bool Start(std::string name);
    // False (the task dropped) when the runner is not running.
    bool Post(Task task);
    // Runs the task once MonotonicNs() has reached `atNs`, after the tasks posted before then.
    bool PostAt(int64_t atNs, Task task);
    // Refuses further tasks, runs those already posted (timed ones not yet due are dropped) and
    // ends the thread, waiting up to `timeoutMs`. Not from the runner's own thread (false).
    bool Stop(uint32_t timeoutMs);
    bool OnThread() const;

    static constexpr uint32_t kStopBoundMs = 5000;

private:
    struct Queue {
        std::mutex lock;  // guards what follows
        std::deque<Task> ready;
        std::multimap<int64_t, Task> timed;
        bool accepting = false;
        std::thread::id thread;
        sys::Event work{false};
    };
    static void Run(Queue& queue, const sys::StopToken& stop);

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    sys::Thread thread_;
};

}  // namespace platform::web
