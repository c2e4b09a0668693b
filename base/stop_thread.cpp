/*
 * Stops a thread within a time limit; after a false result it may still be running, detached.
 */
#include "base/stop_thread.h"

#include "base/logfile.h"

bool StopThread(platform::sys::Thread& thread, uint32_t timeoutMs) {
    if (!thread.Joinable()) return true;
    if (thread.StopAndJoin(timeoutMs)) return true;
    g_logfile.PrintA("Thread \"%s\" did not end within %u ms; detached", thread.Name().c_str(), timeoutMs);
    return false;
}
