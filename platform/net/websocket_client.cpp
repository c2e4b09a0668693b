// websocketpp 0.8 builds only as C++17: this file is compiled so and keeps the library out of
// every header.
#include "platform/net/websocket_client.h"

#include <asio/ssl/host_name_verification.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/net/io_thread.h"

namespace platform::net {
namespace {

enum class LinkState { kIdle, kConnecting, kOpen, kClosed };

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

}  // namespace

// Hides the websocketpp configuration, a template parameter of Link, behind virtual calls so that
// the URL can pick plain or TLS transport at run time.
class WebSocketClient::Impl {
public:
    virtual ~Impl() = default;
    virtual bool Start(const std::string& url, const WebSocketOptions& options, WebSocketEvents events) = 0;
    virtual bool WaitUntilConnected() = 0;
    virtual bool Send(const void* data, size_t size, bool text) = 0;
    virtual void CloseAfter(uint32_t graceMs) = 0;
    virtual bool Close() = 0;
    virtual bool Connected() const = 0;
    virtual std::string LastError() const = 0;
};

namespace {

// What the I/O thread touches: the protocol endpoint and the link's state. The I/O thread holds
// it by shared ownership, so a thread left behind past its bound never outlives it.
template <typename Config>
struct Wire final : IIoPump {
    using Client = websocketpp::client<Config>;

    Wire() {
        client.clear_access_channels(websocketpp::log::alevel::all);
        client.clear_error_channels(websocketpp::log::elevel::all);
    }

    // Runs one handler of the endpoint and wakes every waiter after it, because a finished write
    // is what a congested sender waits for and websocketpp has no callback of its own for it.
    bool RunOne() override {
        bool more = false;
        try {
            // Zero handlers run means the loop was stopped or ran out of work; after an exception
            // `more` stays false too, so the I/O thread ends either way.
            more = client.run_one() > 0;
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        Notify();
        return more;
    }
    void Interrupt() override { client.stop(); }

    void EnableConsoleLog() {
        client.set_access_channels(websocketpp::log::alevel::all);
        // Cleared after everything was set: in the other order the payload channels would be
        // switched on again.
        client.clear_access_channels(websocketpp::log::alevel::frame_payload |
                                     websocketpp::log::alevel::message_payload | websocketpp::log::alevel::devel);
        client.set_error_channels(websocketpp::log::elevel::all);
    }

    // Any thread; no back-pressure wait, so the I/O thread may answer through it.
    bool Send(const void* data, size_t size, bool text) {
        {
            // Held only for the look at the state, because Fail below takes the same non-recursive
            // mutex. A connection that closes in between makes send() return an error.
            std::lock_guard<std::mutex> guard(lock);
            if (state != LinkState::kOpen) return false;
        }
        const websocketpp::lib::error_code error =
            connection->send(data, size, text ? websocketpp::frame::opcode::text : websocketpp::frame::opcode::binary);
        if (error) return Fail(error.message()), false;
        return true;
    }

    void CancelCloseTimer() {
        std::lock_guard<std::mutex> guard(lock);
        if (closeTimer) closeTimer->cancel();
        closeTimer.reset();
    }

    void Notify() {
        // Taking the lock orders this wake-up after a waiter's last look at its condition.
        { std::lock_guard<std::mutex> guard(lock); }
        changed.notify_all();
    }

    void SetState(LinkState next) {
        {
            std::lock_guard<std::mutex> guard(lock);
            state = next;
        }
        changed.notify_all();
    }

    void Fail(const std::string& why) {
        {
            std::lock_guard<std::mutex> guard(lock);
            // The first reason wins: a send error is not hidden by the "connection closed" that
            // follows it.
            if (error.empty()) error = why;
            state = LinkState::kClosed;
        }
        changed.notify_all();
    }

    // Declared first, thus destroyed last: the connection and the timer below hold asio objects
    // that must not outlive the client's I/O service.
    Client client;
    typename Client::connection_ptr connection;
    std::mutex lock;  // state, error
    std::condition_variable changed;
    LinkState state = LinkState::kIdle;
    std::string error;
    typename Client::timer_ptr closeTimer;  // under `lock`
    WebSocketEvents events;  // set before the I/O thread starts, then only read by it
};

// The calling thread's side of one connection. Start sets up the wire and hands it to the I/O
// thread; from then on the handlers change the state under the wire's lock, and calls here read it
// or wait for it through WaitFor.
template <typename Config>
class Link final : public WebSocketClient::Impl {
public:
    ~Link() override { Close(); }

    bool Start(const std::string& url, const WebSocketOptions& options, WebSocketEvents events) override {
        options_ = options;
        Wire<Config>& wire = *wire_;
        try {
            wire.client.init_asio();
            if (options.consoleLog) wire.EnableConsoleLog();
            // The TLS handler has to be in place before get_connection creates the connection. It
            // takes caFile from options_, which is therefore stored first.
            Prepare(wire.client, url);
            wire.events = std::move(events);
            // Captured raw because a shared pointer would form a cycle: the handlers are stored in
            // the client, which the wire itself owns.
            Wire<Config>* w = wire_.get();  // the handlers run on the I/O thread, which owns the wire
            wire.client.set_open_handler([w](websocketpp::connection_hdl) {
                w->SetState(LinkState::kOpen);
                if (w->events.opened) w->events.opened();
            });
            wire.client.set_fail_handler([w](websocketpp::connection_hdl hdl) {
                const std::string why = w->client.get_con_from_hdl(hdl)->get_ec().message();
                w->Fail(why);
                if (w->events.failed) w->events.failed(why);
            });
            wire.client.set_close_handler([w](websocketpp::connection_hdl) {
                w->Fail("connection closed");
                // A pending timer counts as work and would keep the I/O thread waiting until it
                // fires, long after the connection is gone.
                w->CancelCloseTimer();
                if (w->events.closed) w->events.closed();
            });
            wire.client.set_message_handler([w](websocketpp::connection_hdl, typename Wire<Config>::Client::message_ptr message) {
                if (message->get_opcode() != websocketpp::frame::opcode::text || !w->events.text) return;
                // Goes to the wire directly: Link::Send could wait here for writes that only this
                // thread can complete.
                const TextSender reply = [w](const std::string& text) { return w->Send(text.data(), text.size(), true); };
                w->events.text(message->get_payload(), reply);
            });
            websocketpp::lib::error_code error;
            wire.connection = wire.client.get_connection(url, error);
            if (error) return wire.Fail(error.message()), false;
            wire.connection->set_open_handshake_timeout(options.timeoutMs);
            wire.connection->set_close_handshake_timeout(options.timeoutMs);
            // No lock is needed while the I/O thread does not run. Setting this after io_.Start
            // could overwrite a kOpen or kClosed that a handler had already stored.
            wire.state = LinkState::kConnecting;
            wire.client.connect(wire.connection);
            // Only after connect has queued work: RunOne answers false on an idle loop, which
            // would end a thread started earlier.
            io_.Start("websocket io", wire_);
        } catch (const std::exception& e) {
            return wire.Fail(e.what()), false;
        }
        return true;
    }

    bool WaitUntilConnected() override {
        Wire<Config>& wire = *wire_;
        std::unique_lock<std::mutex> lock(wire.lock);
        WaitFor(lock, [&] { return wire.state != LinkState::kConnecting; });
        if (wire.state == LinkState::kConnecting) {
            wire.error = Cancelled() ? "connection cancelled" : "connection timed out";
            // Close takes this lock itself. Unless the link opens at this very moment, Close skips
            // the closing handshake and just stops the thread.
            lock.unlock();
            Close();
            return false;
        }
        return wire.state == LinkState::kOpen;
    }

    bool Send(const void* data, size_t size, bool text) override {
        Wire<Config>& wire = *wire_;
        {
            // A slow receiver makes the sender wait rather than the queue grow without bound.
            std::unique_lock<std::mutex> lock(wire.lock);
            // The limit is tested against what is already queued, without the new message: with 4
            // MiB allowed and exactly 4 MiB unsent, a 1 MiB message still goes in and makes it 5
            // MiB. A link that closes ends the wait as well.
            const bool drained = WaitFor(lock, [&] {
                return wire.state != LinkState::kOpen || wire.connection->get_buffered_amount() <= options_.maxBuffered;
            });
            // Tested before `drained`, which is also true for a closed link; the reason stored by
            // the handler then stays.
            if (wire.state != LinkState::kOpen) return false;
            if (!drained) {
                wire.error = Cancelled() ? "send cancelled" : "send timed out";
                return false;
            }
        }
        return wire.Send(data, size, text);
    }

    void CloseAfter(uint32_t graceMs) override {
        if (!io_.Running()) return;
        Wire<Config>* w = wire_.get();
        // Held from the state check until the timer is stored: the close handler then either has
        // set kClosed already or finds this timer and cancels it.
        std::lock_guard<std::mutex> guard(w->lock);
        if (w->state != LinkState::kOpen) return;
        if (w->closeTimer) w->closeTimer->cancel();
        // The timer fires on the I/O thread, which owns the wire for as long as it runs.
        w->closeTimer = w->client.set_timer(graceMs, [w](const websocketpp::lib::error_code& cancelled) {
            if (cancelled) return;
            websocketpp::lib::error_code ignored;
            w->connection->close(websocketpp::close::status::normal, "", ignored);
        });
    }

    bool Close() override {
        if (!io_.Running()) return true;
        Wire<Config>& wire = *wire_;
        if (Connected()) {
            websocketpp::lib::error_code ignored;
            wire.connection->close(websocketpp::close::status::normal, "", ignored);
            std::unique_lock<std::mutex> lock(wire.lock);
            // The result does not matter: after a time-out or a cancel the thread is stopped
            // without the server's answer.
            WaitFor(lock, [&] { return wire.state == LinkState::kClosed; });
        }
        // A stopped endpoint returns from its handler at once; the bound only guards against a
        // handler that never returns.
        const bool ended = io_.Stop();
        // Needed when no close handler ran, as after a stop while connecting or with a silent
        // server.
        wire.SetState(LinkState::kClosed);
        if (!ended) {
            std::lock_guard<std::mutex> guard(wire.lock);
            // Assigned directly, because Fail would keep an earlier reason.
            wire.error = "the I/O thread did not end within " + std::to_string(IoThread::kDefaultBoundMs) +
                         " ms; detached";
        }
        return ended;
    }

    bool Connected() const override {
        std::lock_guard<std::mutex> guard(wire_->lock);
        return wire_->state == LinkState::kOpen;
    }

    std::string LastError() const override {
        std::lock_guard<std::mutex> guard(wire_->lock);
        return wire_->error;
    }

private:
    void Prepare(websocketpp::client<websocketpp::config::asio_client>&, const std::string&) {}

    void Prepare(websocketpp::client<websocketpp::config::asio_tls_client>& client,
                 const std::string& url) {
        const websocketpp::uri uri(url);
        const std::string host = uri.get_host();
        const std::string caFile = options_.caFile;
        client.set_tls_init_handler([host, caFile](websocketpp::connection_hdl) {
            auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
            // With these versions excluded, TLS 1.2 is the oldest that can be negotiated.
            context->set_options(asio::ssl::context::default_workarounds |
                                 asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                                 asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
            if (caFile.empty()) {
                context->set_default_verify_paths();
            } else {
                // Replaces the system store rather than adding to it. An unreadable file throws,
                // and the attempt fails.
                context->load_verify_file(caFile);
            }
            context->set_verify_mode(asio::ssl::verify_peer);
            // verify_peer alone would accept a valid certificate issued for another host.
            context->set_verify_callback(asio::ssl::host_name_verification(host));
            return context;
        });
    }

    // Runs with the wire's lock held, so the callback must not call Connected or LastError, which
    // take it too.
    bool Cancelled() const { return options_.cancelled && options_.cancelled(); }

    // Waits on the wire's lock until `done`, the time-out or a cancel; true when `done`. The I/O
    // thread wakes the wait; the cancel, a question the caller answers, is asked every 50 ms.
    template <typename Predicate>
    bool WaitFor(std::unique_lock<std::mutex>& lock, Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
        // `done` is asked first, so a condition that already holds succeeds even with a zero
        // time-out or a cancel pending.
        while (!done()) {
            if (Cancelled()) return false;
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return false;
            // The lock is released during the wait. With 120 ms to go and no wake-up the waits are
            // 50, 50 and 20 ms, so the last slice does not overrun the deadline.
            wire_->changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
        }
        return true;
    }

    WebSocketOptions options_;
    std::shared_ptr<Wire<Config>> wire_ = std::make_shared<Wire<Config>>();
    IoThread io_;
};

}  // namespace

// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
WebSocketClient::WebSocketClient() = default;
WebSocketClient::~WebSocketClient() = default;

bool WebSocketClient::Connect(const std::string& url, const WebSocketOptions& options) {
    return Start(url, options, {}) && impl_->WaitUntilConnected();
}

bool WebSocketClient::Start(const std::string& url, const WebSocketOptions& options, WebSocketEvents events) {
    if (impl_) impl_->Close();
    if (StartsWithNoCase(url, "wss://")) {
        impl_ = std::make_unique<Link<websocketpp::config::asio_tls_client>>();
    } else if (StartsWithNoCase(url, "ws://")) {
        impl_ = std::make_unique<Link<websocketpp::config::asio_client>>();
    } else {
        // LastError takes a null impl_ as the sign of an unsupported URL.
        impl_.reset();
        return false;
    }
    return impl_->Start(url, options, std::move(events));
}

bool WebSocketClient::SendBinary(const uint8_t* data, size_t size) { return impl_ && impl_->Send(data, size, false); }

bool WebSocketClient::SendText(const std::string& text) { return impl_ && impl_->Send(text.data(), text.size(), true); }

void WebSocketClient::CloseAfter(uint32_t graceMs) {
    if (impl_) impl_->CloseAfter(graceMs);
}

bool WebSocketClient::Close() { return !impl_ || impl_->Close(); }

bool WebSocketClient::Connected() const { return impl_ && impl_->Connected(); }

std::string WebSocketClient::LastError() const {
    return impl_ ? impl_->LastError() : std::string("not a ws:// or wss:// URL");
}

}  // namespace platform::net
