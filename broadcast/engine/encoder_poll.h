#pragma once
// The idle rule shared by both encoder threads: while no input waits the thread sleeps until
// some comes; once the configuration is stopped it ends after being idle for longer than its
// limit (input queued before the stop is still encoded), and at once when the thread itself is
// asked to end.
#include <cstdint>

#include "broadcast/engine/encoder_input.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"

namespace bcast {

class EncoderPoll {
public:
    explicit EncoderPoll(uint32_t idleEndMs)
        : idleEndMs_(idleEndMs), idleSince_(platform::sys::GetTickCount()) {}

    void GotWork() { idleSince_ = platform::sys::GetTickCount(); }
    // After an empty take: waits for input. True when the thread should end.
    bool Idle(IEncoderInput& input) {
        if (input.EndRequested()) return true;
        if (!input.StopRequested()) {
            input.WaitForInput(platform::sys::kInfinite);
            return false;
        }
        const uint32_t idleMs = platform::sys::GetTickCount() - idleSince_;
        if (idleMs > idleEndMs_) return true;
        input.WaitForInput(idleEndMs_ - idleMs + 1);
        return false;
    }

private:
    uint32_t idleEndMs_;
    uint32_t idleSince_;
};

}  // namespace bcast
