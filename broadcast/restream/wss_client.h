#pragma once
// The WebSocket client of one restream session: a thin adapter over the program's one WebSocket
// client (platform/net), which gives it TLS with the backend's chain and host name checked (never
// switched off), text messages both ways and its own I/O thread. On that thread the client traces
// the connection's opening and closing and hands every text message to the session's message
// rules (session_messages.h); the callers of the session operations read what they learnt.
#include <cstdint>
#include <memory>
#include <string>

#include "broadcast/restream/session_messages.h"
#include "platform/net/http_client.h"
#include "platform/net/websocket_client.h"

namespace bcast::wss {

class client {
public:
    // A client for the WebSocket address; nothing is connected yet (RestreamConnect).
    client(std::string address, std::string caFile);
    // Closes the connection when it is still open and ends the I/O thread (both bounded).
    virtual ~client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // One GET through the HTTP client with the session's headers: a browser's "User-agent", the
    // URL itself as "Referer", "Content-Type" and "Cookie" when given. Status 0 when it failed.
    static platform::net::HttpResponse HttpGet(const std::string& url, const std::string& cookie,
                                               const std::string& contentType);

    // One text message; false when the connection is not open (or the send failed).
    bool Send(const std::string& text);
    // Closes the connection after `graceMs` unless the backend closes it first.
    void CloseAfter(uint32_t graceMs);

    bool IsOpen() const { return state_->open; }
    bool SessionConnected() const { return state_->sessionConnected; }
    void ClearSessionConnected() { state_->sessionConnected = false; }
    void AddPending(int64_t commandId, int32_t destination) { state_->AddPending(commandId, destination); }
    std::string IngestUrl() { return state_->IngestUrl(); }

private:
    friend bool RestreamConnect(client& session);

    std::string address_;
    std::string caFile_;
    // Shared with the handlers on the I/O thread.
    std::shared_ptr<SessionClientState> state_ = std::make_shared<SessionClientState>();
    platform::net::WebSocketClient socket_;
};

// Starts connecting to the client's address and returns at once: true once under way; false, with
// the trace "could not create connection because: <why>", when the address is not usable.
bool RestreamConnect(client& session);

}  // namespace bcast::wss
