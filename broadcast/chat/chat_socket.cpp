/*
 * Bridges a WebSocket client that reports on its own I/O thread to an owner that polls. Incoming
 * messages and the end of the connection go into a mutex-guarded inbox that the handlers and the
 * socket share. Outgoing messages wait in a plain vector that only the owner's calls touch. The
 * owner calls Poll to send or wait, then Dispatch to receive.
 */
#include "broadcast/chat/chat_socket.h"

#include <deque>
#include <mutex>

#include "platform/sys/clock.h"

namespace chat {

// What the I/O thread hands over: received messages and the end of the connection.
struct ChatSocket::Inbox {
    void Push(const std::string& message) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (closed) return;
            messages.push_back(message);
        }
        arrived.Set();
    }
    // Messages already queued stay, so the owner can still dispatch what came before the close.
    void Close() {
        {
            std::lock_guard<std::mutex> guard(lock);
            closed = true;
        }
        arrived.Set();
    }
    // Stays true until Dispatch empties the queue, so Poll does not wait while messages are
    // undelivered.
    bool Ready() {
        std::lock_guard<std::mutex> guard(lock);
        return closed || !messages.empty();
    }

    std::mutex lock;  // messages, closed
    std::deque<std::string> messages;
    bool closed = false;
    platform::sys::Event arrived;  // auto-reset: set on each message and on the close
};

ChatSocket::ChatSocket(platform::sys::Event& stop, std::shared_ptr<Inbox> inbox)
    : stop_(stop), inbox_(std::move(inbox)) {}

ChatSocket::~ChatSocket() { client_.Close(); }

std::unique_ptr<ChatSocket> ChatSocket::Create(const std::string& url, const std::string& origin,
                                               platform::sys::Event& stop) {
    if (url.rfind("ws://", 0) != 0) return nullptr;
    std::unique_ptr<ChatSocket> socket(new ChatSocket(stop, std::make_shared<Inbox>()));
    // The handlers hold the inbox itself and not the socket, so a late callback still has a live
    // object to write to.
    const std::shared_ptr<Inbox> inbox = socket->inbox_;
    platform::net::WebSocketOptions options;
    options.origin = origin;
    options.cancelled = [&stop] { return stop.IsSet(); };
    platform::net::WebSocketEvents events;
    events.text = [inbox](const std::string& text, const platform::net::TextSender&) { inbox->Push(text); };
    events.binary = [inbox](const std::string& payload) { inbox->Push(payload); };
    events.closed = [inbox] { inbox->Close(); };
    events.failed = [inbox](const std::string&) { inbox->Close(); };
    // On failure the unique_ptr destroys the half-made socket, which also closes the client.
    if (!socket->client_.Connect(url, options, std::move(events))) return nullptr;
    return socket;
}

void ChatSocket::Poll(int timeoutMs) {
    if (!outbox_.empty()) {
        std::vector<std::string> queued;
        // The swap leaves the outbox empty whatever happens to the sends. Payloads still left when
        // the connection closes are dropped.
        queued.swap(outbox_);
        for (const std::string& payload : queued)
            if (!Closed()) client_.SendBinary(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
        return;
    }
    // The cast comes before the multiplication because 3000 ms is already 3000000000 ns, too much
    // for a 32-bit int.
    const int64_t deadlineNs =
        timeoutMs < 0 ? -1 : platform::sys::MonotonicNs() + static_cast<int64_t>(timeoutMs) * 1000000;
    platform::sys::Event* const wakers[] = {&inbox_->arrived, &stop_};
    // The state is tested again after each wake, since the event may still be set for a message
    // dispatched earlier.
    while (!inbox_->Ready() && !stop_.IsSet()) {
        const int woken = deadlineNs < 0 ? platform::sys::Event::WaitAny(wakers)
                                         : platform::sys::Event::WaitAnyUntilNs(wakers, deadlineNs);
        if (woken < 0) return;
    }
}

void ChatSocket::SendBinary(std::string payload) {
    if (!Closed()) outbox_.push_back(std::move(payload));
}

void ChatSocket::Dispatch(const std::function<void(const std::string& message)>& deliver) {
    std::deque<std::string> received;
    {
        std::lock_guard<std::mutex> guard(inbox_->lock);
        received.swap(inbox_->messages);
    }
    // Delivery runs without the lock, so the callback may call SendBinary or Closed, which take
    // the same mutex.
    for (const std::string& message : received) deliver(message);
}

bool ChatSocket::Closed() const {
    std::lock_guard<std::mutex> guard(inbox_->lock);
    return inbox_->closed;
}

}  // namespace chat
