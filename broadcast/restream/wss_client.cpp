/*
 * Adapts the program's WebSocket and HTTP clients to the restream session. RestreamConnect starts
 * the socket with the stored address and CA file and installs three handlers, which write the
 * shared SessionClientState that the client's accessors read from other threads. HttpGet works
 * without a connection and takes its CA file from the process-wide restreaming record.
 */
#include "broadcast/restream/wss_client.h"

#include <cstdio>

#include "broadcast/engine/engine_logger.h"
#include "broadcast/restream/restreaming.h"

namespace bcast::wss {
namespace {

constexpr char kUserAgent[] =
    "Mozilla/5.0(Windows NT 10.0; Win64;x64)AppleWebKit/537.36(KHTML,like Gecko)Chrome/80.0.3987.87 "
    "Safari/537.36";
constexpr int kHttpConnectTimeoutMs = 5000;
constexpr int kHttpTotalTimeoutMs = 10000;
// Open handshake, close handshake and a congested send each wait at most this long; the session
// start waits as long for the connection.
constexpr int kSocketTimeoutMs = 5000;

void Trace(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

client::client(std::string address, std::string caFile) : address_(std::move(address)), caFile_(std::move(caFile)) {}

client::~client() = default;  // the socket closes itself

platform::net::HttpResponse client::HttpGet(const std::string& url, const std::string& cookie,
                                            const std::string& contentType) {
    platform::net::HttpOptions options;
    {
        restreaming& record = Restreaming();
        // Held only while the path is copied, so a request that runs for up to 10 seconds does not
        // block other users of the record.
        std::lock_guard<std::mutex> guard(record.lock);
        options.caFile = record.caFile;
    }
    options.connectTimeoutMs = kHttpConnectTimeoutMs;
    options.totalTimeoutMs = kHttpTotalTimeoutMs;
    platform::net::HttpHeaders headers = {{"User-agent", kUserAgent}};
    if (!contentType.empty()) headers.emplace_back("Content-Type", contentType);
    headers.emplace_back("Referer", url);
    if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
    return platform::net::HttpClient(options).Get(url, headers);
}

bool client::Send(const std::string& text) { return socket_.SendText(text); }

void client::CloseAfter(uint32_t graceMs) { socket_.CloseAfter(graceMs); }

bool RestreamConnect(client& session) {
    platform::net::WebSocketOptions options;
    options.caFile = session.caFile_;
    options.timeoutMs = kSocketTimeoutMs;
    options.consoleLog = true;
    // The handlers capture this pointer and not the client, so the state lives as long as any
    // handler that uses it.
    const std::shared_ptr<SessionClientState> state = session.state_;
    platform::net::WebSocketEvents events;
    events.opened = [state] {
        Trace("Connection open ------------------------->");
        state->open = true;
    };
    events.closed = [state] {
        Trace("Connection close ------------------------->");
        // Only the open flag falls here; sessionConnected keeps its value until a
        // "session.destroy" answer or ClearSessionConnected.
        state->open = false;
    };
    events.text = [state](const std::string& payload, const platform::net::TextSender& reply) {
        HandleSessionMessage(payload, *state, reply, EngineReportState);
    };
    // The handlers go in with the start, so they are in place for the first event. IsOpen turns
    // true later, when the opened handler runs.
    if (session.socket_.Start(session.address_, options, std::move(events))) return true;
    Trace("could not create connection because: " + session.socket_.LastError());
    return false;
}

}  // namespace bcast::wss
