#pragma once
// The engine's restream mode: the first RTMP or WebSocket output opens a backend session and the
// restream configuration that streams to its ingest; later outputs become destinations of that
// session. The HTTPS request and the session's waits run under a bootstrap lock of their own,
// never under the engine lock, so producers keep pushing while a backend is slow; concurrent
// opens wait for the bootstrap and then find the session open. Any thread.
#include <optional>
#include <string>

#include "broadcast/engine/engine_hooks.h"

namespace bcast {

// The engine's restream hooks over the session protocol (broadcast/restream/restream_session.h).
RestreamHooks RestreamModeHooks();

// True when the output about to be opened may proceed (the engine's ready flag, which a failed
// session without restream settings clears until the next EngineSetFormat).
bool RestreamBootstrap();

// With a bootstrap URL: opens a backend session and waits for its ingest URL; false when a
// session with this URL is already open or any step failed. With none: ends the open session
// with "session.destroy", true when that was sent; false, sending nothing, while none is open.
bool RestreamSessionOpen(const char* url);

}  // namespace bcast
