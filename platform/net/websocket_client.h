#pragma once
// A WebSocket client: connects to a "ws://" or "wss://" URL, sends binary or text messages with
// back-pressure, hands received text messages to a handler and closes. TLS always verifies the
// server certificate and its host name, against the system CA store or a given CA file. The
// protocol runs on an I/O thread of its own ("websocket io"), which wakes a waiting call as soon as
// the network moves, and which ends by itself once the connection is closed and nothing is left to
// do. Every call here waits at most the configured time-out. One thread at a time calls the client;
// the event handlers run on the I/O thread and answer through the sender they are given.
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
    // The endpoint's own access log on stdout (payloads left out: they may carry credentials) and
    // its error log on stderr.
    bool consoleLog = false;
};

// Sends one text message on the connection an event came from; false when it is gone. Valid
// only during the handler's call.
using TextSender = std::function<bool(const std::string& text)>;

// Handlers run on the I/O thread, one at a time; any may be empty. After `closed` or `failed` no
// handler runs again.
struct WebSocketEvents {
    std::function<void()> opened;
    std::function<void()> closed;                            // by either side, after it was open
    std::function<void(const std::string& why)> failed;      // the connection never opened
    std::function<void(const std::string& text, const TextSender& reply)> text;  // binary ones are dropped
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
    // Starts connecting and returns at once; `events` say how it goes. False (with LastError())
    // only when the URL is not ws(s) or not a valid address: then no thread was started and no
    // handler runs.
    bool Start(const std::string& url, const WebSocketOptions& options, WebSocketEvents events);
    // Queues one binary message; false once the connection is gone or stays congested for
    // longer than the time-out.
    bool SendBinary(const uint8_t* data, size_t size);
    bool SendText(const std::string& text);
    // Closes the connection normally after `graceMs` unless the server has closed it by then; the
    // timer runs on the I/O thread, so this returns at once.
    void CloseAfter(uint32_t graceMs);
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
