#pragma once
// A blocking WebSocket client for binary streams: connects to a "ws://" or "wss://" URL, sends
// binary messages with back-pressure and closes. TLS always verifies the server certificate
// and its host name, against the system CA store or a given CA file. The protocol runs on an
// I/O thread of its own; every call here waits at most the configured time-out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::net {

struct WebSocketOptions {
    std::string caFile;          // empty: the system CA store
    int timeoutMs = 5000;        // connect, send and close each wait at most this long
    size_t maxBuffered = 4u << 20;  // a send waits while more than this is still unsent
    // Asked while a call waits (from the calling thread); true ends the wait early: connect and
    // send then fail, close stops waiting for the server's answer.
    std::function<bool()> cancelled;
};

class WebSocketClient {
public:
    WebSocketClient();
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // False when the URL is not ws(s), the connection or the handshake fails, or the time-out
    // passes; LastError() then says why.
    bool Connect(const std::string& url, const WebSocketOptions& options = {});
    // Queues one binary message; false once the connection is gone or stays congested for
    // longer than the time-out.
    bool SendBinary(const uint8_t* data, size_t size);
    // Sends a normal close, waits for it (bounded) and stops the I/O thread. Idempotent.
    void Close();
    bool Connected() const;
    std::string LastError() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
