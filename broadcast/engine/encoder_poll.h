#pragma once
// The idle rule shared by both encoder threads: after work the first two empty polls do not
// sleep, then the sleeps grow 1, 2, ... 10 ms; the thread may end once it has been idle longer
// than its limit with the stop flag set.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace bcast {

class EncoderPoll {
public:
    explicit EncoderPoll(uint32_t idleEndMs) : idleEndMs_(idleEndMs) {}

    void GotWork() {
        step_ = -2;
        idleMs_ = 0;
    }
    // One empty poll; true when the thread should end.
    bool Idle(bool stopRequested) {
        ++step_;
        if (step_ > 0) {
            const int sleepMs = std::min(step_, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            idleMs_ += static_cast<uint32_t>(sleepMs);
        }
        return idleMs_ > idleEndMs_ && stopRequested;
    }

private:
    uint32_t idleEndMs_;
    int step_ = 0;
    uint32_t idleMs_ = 0;
};

}  // namespace bcast
