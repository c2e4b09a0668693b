#pragma once
// The engine's long-lived threads: the two encoder threads of each configuration and the mux
// thread of each output. Each runs on a named platform::sys::Thread kept here, because what it
// works for (a configuration, an output) may go before it does. A thread ends on its own work's
// stop flags or on its StopToken; finished threads are joined whenever another one starts, and
// EngineJoinThreads (engine.h) stops and joins the rest with a bound.
#include <cstdint>
#include <string>

#include "platform/sys/thread.h"

namespace bcast {

// Starts `body` on a new thread called `name`; throws std::system_error when no thread can be
// started.
void StartEngineThread(std::string name, platform::sys::Thread::Body body);

// Asks every engine thread to stop and waits up to boundMs in all for them to end. The ones that
// do not are logged and detached (they hold what they use). True when every one ended.
bool StopEngineThreads(uint32_t boundMs);

}  // namespace bcast
