#pragma once
// The addresses a broadcast channel may stream to: an ingest server reached over rtmp, rtmps, ws
// or wss, with a host; a "tee:" list when every one of its addresses is such an address. The
// engine would open anything else it is given: a file path or "file:" URL as a file that the
// broadcast replaces, an "http:" URL as an upload, and a URL without a host takes the stream key
// that follows it for the host name. Channels are checked with this before the engine sees them,
// and the channel dialog checks what the user types.
//
//   if (const std::string problem = bcast::IngestUrlProblem(url); !problem.empty()) refuse(problem);
#include <string>
#include <string_view>

namespace bcast {

// Empty when the URL may be streamed to; else why not, naming the scheme:
// "the scheme \"file\" is not rtmp, rtmps, ws or wss", "no scheme (rtmp, rtmps, ws or wss)",
// "no host in \"rtmp://\"" (the text never holds the URL's path or user information).
std::string IngestUrlProblem(std::string_view url);

}  // namespace bcast
