#pragma once
// What the engine's parts share with one another (not for callers outside the engine).
#include <cstdint>

#include "broadcast/engine/engine_hooks.h"

namespace bcast {

// The number of outputs that wrote their header and still exist.
void ChangeActiveOutputs(int delta);
// Hands out the next output id (ids only grow during a run).
int32_t TakeNextOutputId();
MuxThreadStarter CurrentMuxThreadStarter();
RestreamHooks CurrentRestreamHooks();

}  // namespace bcast
