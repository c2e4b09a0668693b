// What the engine's restream mode takes from the backend's answers: the input as one WebSocket
// text message after another (split at newlines) through the session's message rules, with a few
// destinations pending; then the ingest URL the "restreaming.create" answer left, as the engine's
// ingest check sees it. A state report for an output that has no pending command, a state the
// engine does not know, or an accepted ingest URL of another scheme stops the run.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/text.h"
#include "broadcast/restream/ingest_scheme.h"
#include "broadcast/restream/session_messages.h"

namespace {

bool HasStreamingScheme(const std::string& url) {
    for (const char* scheme : {"rtmp://", "rtmps://", "ws://", "wss://"}) {
        const std::string_view prefix(scheme);
        if (url.size() >= prefix.size() && text::EqualsIgnoreCase(std::string_view(url).substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The rules trace every message to stdout; the fuzzer's own report goes to stderr.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    bcast::SessionClientState state;
    for (int id = 1; id <= 3; ++id) state.AddPending(id, id + 40);
    const bcast::SessionReply reply = [](const std::string&) { return true; };
    const bcast::OutputStateReport report = [](int32_t id, int32_t code) {
        const bool known = code == 2 || code == 5 || code == 6 || code == 7;
        if (id < 41 || id > 43 || !known) __builtin_trap();
    };
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = std::min(input.find('\n', start), input.size());
        bcast::HandleSessionMessage(input.substr(start, end - start), state, reply, report);
        start = end + 1;
    }
    const std::string ingest = state.IngestUrl();
    if (bcast::IsAcceptedIngestUrl(ingest) && !HasStreamingScheme(ingest)) __builtin_trap();
    if (bcast::IsAcceptedIngestUrl(input) && !HasStreamingScheme(input)) __builtin_trap();
    return 0;
}
