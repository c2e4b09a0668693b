#pragma once
// A blocking WebSocket client for binary streams: connects to a "ws://" or "wss://" URL, sends
// binary messages with back-pressure and closes. TLS always verifies the server certificate
// and its host name, against the system CA store or a given CA file. The protocol runs on an
// I/O thread of its own ("websocket io"), which wakes a waiting call as soon as the network moves;
// every call here waits at most the configured time-out. One thread at a time calls the client.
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
    // Sends a normal close, waits for it (bounded by the time-out) and stops the I/O thread,
    // waiting at most 2 s more for it. False when the thread did not end by then: it is detached,
    // never killed, keeps what it touches alive until it returns, and LastError() says so for the
    // caller's log. Idempotent.
    bool Close();
    bool Connected() const;
    std::string LastError() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
