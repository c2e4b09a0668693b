#pragma once
// Ends brovix when kestrava has ended: kestrava holds its instance lock for as long as it runs,
// and brovix must never outlive it (nobody would close it). Probed every 100 ms.
#include <string>

namespace brovix {

// kestrava's instance lock (app/app.h kInstanceMutexName; the two programs must agree).
inline constexpr char kMainProgramInstanceLock[] = "__KESTRAVA_APP_RUNNING_INSTANCE__";

// Starts the watchdog thread, which never returns: once the lock is not held it ends the
// process with kExitOrphaned. False when the thread cannot be started.
bool StartWatchdog(const std::string& lockName = kMainProgramInstanceLock);

}  // namespace brovix
