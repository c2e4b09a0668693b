#pragma once
// Scoped enter and leave of a critical section; a null section is accepted and does nothing.
#include <mutex>

using CriticalSection = std::recursive_mutex;

class CAutoLock {
public:
    explicit CAutoLock(CriticalSection* section) : section_(section) {
        if (section_) section_->lock();
    }
    explicit CAutoLock(CriticalSection& section) : CAutoLock(&section) {}
    ~CAutoLock() {
        if (section_) section_->unlock();
        section_ = nullptr;
    }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CriticalSection* section_;
};
