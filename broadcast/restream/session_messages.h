#pragma once
// What a restream session's client learns from the backend, and the rules that turn each message
// into it: the ping reply, the "server.info" trace, the answers that set the session-connected flag
// and the ingest URL, and the destination answers reported as engine output states. The rules
// run on the client's I/O thread; the callers of the session operations read the state meanwhile.
// Traces go to stdout; a received "url" is traced with its stream key masked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace bcast {

struct SessionClientState {
    std::atomic<bool> open{false};
    std::atomic<bool> sessionConnected{false};

    // One entry per "destination.add" or "destination.remove" sent: its command id -> the
    // destination's number (the engine output id). Entries stay.
    void AddPending(int64_t commandId, int32_t destination);
    // -1 when the id has no entry.
    int32_t FindPending(int64_t commandId);
    std::string IngestUrl();
    void SetIngestUrl(std::string url);

private:
    std::mutex lock_;  // ingestUrl_, pending_
    std::string ingestUrl_;
    std::map<int64_t, int32_t> pending_;
};

// Sends one text message back on the connection the message came from.
using SessionReply = std::function<bool(const std::string& text)>;
// An engine output's state (EngineReportState in the program).
using OutputStateReport = std::function<void(int32_t id, int32_t state)>;

// Handles one text message; a payload that is not JSON is dropped with only the first trace.
void HandleSessionMessage(const std::string& payload, SessionClientState& state, const SessionReply& reply,
                          const OutputStateReport& report);

// The destination number a "name" carries: its leading decimal integer, 0 when it has none.
int32_t DestinationNumber(const std::string& name);

}  // namespace bcast
