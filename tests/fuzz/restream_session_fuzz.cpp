// The restream session reading what the backend sends: the HTTPS session-start answer, then the
// input as one WebSocket text message after another (split at newlines) through the session's
// message rules, with a few destinations pending, the replies and state reports taken in.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>

#include "broadcast/restream/session_messages.h"
#include "broadcast/restream/session_start_answer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The rules trace every message to stdout; the fuzzer's own report goes to stderr.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    bcast::ParseSessionStartAnswer(input);

    bcast::SessionClientState state;
    for (int id = 1; id <= 3; ++id) state.AddPending(id, id * 10);
    size_t replies = 0;
    size_t reports = 0;
    const bcast::SessionReply reply = [&](const std::string& text) {
        replies += text.size() > 0;
        return true;
    };
    const bcast::OutputStateReport report = [&](int32_t, int32_t) { ++reports; };
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = std::min(input.find('\n', start), input.size());
        bcast::HandleSessionMessage(input.substr(start, end - start), state, reply, report);
        start = end + 1;
    }
    state.IngestUrl();
    return 0;
}
