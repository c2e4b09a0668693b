#pragma once
// How a source's worker thread reaches its source. A thread that does not end within its stop
// bound is detached, never killed; the source then cuts the link before it goes away, so the
// thread (which co-owns the link) finds nothing to touch and ends on its own. Cut waits for a
// pass in progress, since each pass runs under the link's lock.
#include <mutex>

namespace vcapture {

template <class Source>
class SourceLink {
public:
    explicit SourceLink(Source* source) : source_(source) {}

    // Runs pass(source) under the link's lock; false (pass not run) once the link is cut.
    template <class Pass>
    bool With(Pass&& pass) {
        std::lock_guard<std::mutex> guard(lock_);
        if (!source_) return false;
        pass(*source_);
        return true;
    }

    void Cut() {
        std::lock_guard<std::mutex> guard(lock_);
        source_ = nullptr;
    }

private:
    std::mutex lock_;
    Source* source_;
};

}  // namespace vcapture
