#pragma once
// The WebSocket kit the chat client speaks through: a plain "ws://" connection whose binary
// sends queue until the next poll, and whose received data messages (text or binary) wait until
// the owner asks for them. A thin adapter over platform::net::WebSocketClient, which does the
// protocol on its own I/O thread. One thread uses a socket.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/websocket_client.h"
#include "platform/sys/event.h"

namespace chat {

class ChatSocket {
public:
    // Connects to a "ws://" URL and completes the opening handshake, naming `origin`. Null when
    // the URL is not "ws://", the connection fails, or `stop` is set while it is made. `stop` must
    // outlive the socket: a poll without limit wakes when it is set.
    static std::unique_ptr<ChatSocket> Create(const std::string& url, const std::string& origin,
                                              platform::sys::Event& stop);
    ~ChatSocket();  // closes the connection (bounded)
    ChatSocket(const ChatSocket&) = delete;
    ChatSocket& operator=(const ChatSocket&) = delete;

    // Sends the queued messages, then, when there were none, waits until a message has arrived,
    // the connection has closed, the stop event is set or `timeoutMs` has passed (negative: no
    // limit). Once the connection has closed it returns at once.
    void Poll(int timeoutMs);
    // Queues one binary message for the next poll; dropped once the connection has closed.
    void SendBinary(std::string payload);
    // Calls `deliver` once per message received so far, in order, and forgets them.
    void Dispatch(const std::function<void(const std::string& message)>& deliver);
    bool Closed() const;

    struct Inbox;

private:
    ChatSocket(platform::sys::Event& stop, std::shared_ptr<Inbox> inbox);

    platform::sys::Event& stop_;
    std::shared_ptr<Inbox> inbox_;  // shared with the I/O thread's handlers
    std::vector<std::string> outbox_;
    platform::net::WebSocketClient client_;
};

}  // namespace chat
