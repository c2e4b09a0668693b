#include "brovix/watchdog.h"

#include <memory>

#include "brovix/process_end.h"
#include "platform/sys/named_mutex.h"
#include "platform/sys/thread.h"

namespace brovix {

namespace {

constexpr uint32_t kProbeIntervalMs = 100;

}  // namespace

bool StartWatchdog(const std::string& lockName) {
    // Never joined: the process ends from a thread, never by returning from main.
    static auto* thread = new platform::sys::Thread();
    return thread->Start("brovix watchdog", [lockName](const platform::sys::StopToken& token) {
        do {
            // A missing lock file or a free lock both mean kestrava has ended.
            if (!platform::sys::NamedMutex::IsHeld(lockName)) EndProcess(kExitOrphaned);
        } while (!token.SleepFor(kProbeIntervalMs));
    });
}

}  // namespace brovix
