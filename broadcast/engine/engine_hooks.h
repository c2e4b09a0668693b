#pragma once
// The seams through which the output muxers and the restream session join the engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bcast {

class server;

// Starts the mux thread of output `id` of the configuration; throws when it cannot.
using MuxThreadStarter = std::function<void(std::shared_ptr<server> configuration, int32_t id)>;

struct RestreamHooks {
    // Run for every RTMP or WebSocket output while restream mode is on; false refuses the output.
    std::function<bool()> bootstrap;
    // The ingest URL of the open session's client; none when no client exists.
    std::function<std::optional<std::string>()> ingestUrl;
    // "destination.add" / "destination.remove" for output `id`; false when it cannot be sent.
    std::function<bool(const std::string& url, int32_t id)> addDestination;
    std::function<bool(int32_t id)> removeDestination;
};

void SetMuxThreadStarter(MuxThreadStarter starter);
// The engine starts with the restream mode's hooks (broadcast/restream/restream_mode.h).
void SetRestreamHooks(RestreamHooks hooks);

}  // namespace bcast
