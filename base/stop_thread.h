#pragma once
#include <cstdint>

#include "platform/sys/thread.h"

// Asks the thread to stop and waits up to timeoutMs. A thread that does not end is logged and
// detached, never killed; it keeps what it uses alive through shared ownership.
// Does nothing for a thread that never started. False when the thread was let go.
bool StopThread(platform::sys::Thread& thread, uint32_t timeoutMs = 2000);
