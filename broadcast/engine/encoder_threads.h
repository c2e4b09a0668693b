#pragma once
// The two encoder threads of a configuration. Each holds the configuration, so it outlives its
// table slot, and ends once the configuration is stopped and no input came for a while.
#include <memory>

namespace bcast {

class server;

int VideoEncoderThread(std::shared_ptr<server> configuration);
int AudioEncoderThread(std::shared_ptr<server> configuration);

}  // namespace bcast
