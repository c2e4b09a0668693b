#pragma once
// The two encoder threads of a configuration. Each holds the configuration, so it outlives its
// table slot, and ends once the configuration is stopped and no input came for a while, or at
// once when its own stop token is set.
#include <memory>

#include "platform/sys/thread.h"

namespace bcast {

class server;

// Thread bodies; `token` asks the thread itself to end at once.
int VideoEncoderThread(std::shared_ptr<server> configuration, const platform::sys::StopToken& token);
int AudioEncoderThread(std::shared_ptr<server> configuration, const platform::sys::StopToken& token);

}  // namespace bcast
