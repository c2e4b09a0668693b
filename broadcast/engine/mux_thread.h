#pragma once
// The muxer of one output: waits for its configuration's encoders, creates the container for
// the destination, writes the queued packets interleaved by time from the output's first key
// frame on, and ends on removal, a stop, too many failures or too long without data. A stop
// still writes what is queued; that, the trailer and the close get two seconds, after which the
// connection is dropped.
#include <cstdint>
#include <memory>

#include "platform/sys/thread.h"

namespace bcast {

class server;

// The thread body for output `id` of the configuration; `token` ends it as a stop would.
// Returns 0.
int MuxThread(std::shared_ptr<server> configuration, int32_t id, const platform::sys::StopToken& token);

// The engine's mux thread starter: runs MuxThread on an engine thread (it holds what it uses);
// throws when no thread can be started.
void StartMuxThread(std::shared_ptr<server> configuration, int32_t id);

}  // namespace bcast
