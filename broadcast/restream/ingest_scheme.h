#pragma once
// Which ingest addresses the backend may hand the engine: only rtmp, rtmps, ws and wss (scheme in
// any case, followed by "://"), so an answer can never make the engine write a local file or
// open any other protocol.
#include <string>

namespace bcast {

bool IsAcceptedIngestUrl(const std::string& url);

}  // namespace bcast
