#pragma once
// The receiver of one stream of data records (pictures or sound) and its user value. A reader
// thread delivers through it; setting or clearing the callback waits for a delivery in
// progress, so a callback is never replaced or destroyed while it runs. A callback must not set
// its own slot (that would wait for itself).
#include <cstddef>
#include <mutex>

#include "video/sources/avlink/av_source.h"

namespace avlink {

class MappingMem;

class CallbackSlot {
public:
    explicit CallbackSlot(const char* streamName) : streamName_(streamName) {}
    void Set(vcapture::AVDataCallback callback, void* user);
    // Reads the record's byte count once and calls the callback, if one is set, with the bytes
    // in place. A count beyond the section is not delivered (logged once per slot).
    void Deliver(const MappingMem& channel, int32_t connectionId);

private:
    std::mutex lock_;  // guards the callback, its user value and the log-once flag
    vcapture::AVDataCallback callback_;
    void* user_ = nullptr;
    bool loggedOversized_ = false;
    const char* const streamName_;
};

}  // namespace avlink
