#pragma once
// The muxer of one output: waits for its configuration's encoders, creates the container for
// the destination, writes the queued packets interleaved by time and ends on removal, a stop,
// too many failures or too long without data.
#include <cstdint>
#include <memory>

namespace bcast {

class server;

// The thread body for output `id` of the configuration. Returns 0.
int MuxThread(std::shared_ptr<server> configuration, int32_t id);

// The engine's mux thread starter: runs MuxThread detached (it holds what it uses); throws when
// no thread can be started.
void StartMuxThread(std::shared_ptr<server> configuration, int32_t id);

}  // namespace bcast
