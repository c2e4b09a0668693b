#include "base/stop_thread.h"

#include "base/logfile.h"

void StopThread(platform::sys::Thread& thread, uint32_t timeoutMs) {
    if (!thread.Joinable()) return;
    if (!thread.StopAndJoin(timeoutMs))
        g_logfile.PrintA("Thread \"%s\" did not end within %u ms; detached", thread.Name().c_str(), timeoutMs);
}
