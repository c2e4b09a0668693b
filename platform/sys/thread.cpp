/*
 * Runs a body on a std::thread and ends it by request, not by force. Two events in shared state
 * carry the stop request in and the completion out; the thread holds its own reference, so both
 * outlive a detach.
 */
#include "platform/sys/thread.h"

#include <pthread.h>

namespace platform::sys {

Thread::~Thread() {
    if (thread_.joinable()) {
        RequestStop();
        thread_.join();
    }
}

bool Thread::Start(std::string name, Body body) {
    if (thread_.joinable()) return false;
    name_ = std::move(name);
    shared_ = std::make_shared<Shared>();
    auto shared = shared_;
    std::string threadName = name_.substr(0, 15);  // the kernel keeps 15 characters
    thread_ = std::thread([shared, threadName, body = std::move(body)] {
        pthread_setname_np(pthread_self(), threadName.c_str());
        body(StopToken(shared->stop));
        // Set once the body has returned; a timed Join waits on this, as std::thread has no timed
        // join.
        shared->done.Set();
    });
    return true;
}

void Thread::RequestStop() {
    if (shared_) shared_->stop->Set();
}

bool Thread::Join(uint32_t timeoutMs) {
    if (!thread_.joinable()) return true;
    if (!shared_->done.Wait(timeoutMs)) {
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

bool Thread::Finished() const { return !shared_ || shared_->done.IsSet(); }

}  // namespace platform::sys
