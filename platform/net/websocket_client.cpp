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
#include <thread>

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

class WebSocketClient::Impl {
public:
    virtual ~Impl() = default;
    virtual bool Connect(const std::string& url, const WebSocketOptions& options) = 0;
    virtual bool SendBinary(const uint8_t* data, size_t size) = 0;
    virtual void Close() = 0;
    virtual bool Connected() const = 0;
    virtual std::string LastError() const = 0;
};

namespace {

template <typename Config>
class Link final : public WebSocketClient::Impl {
public:
    using Client = websocketpp::client<Config>;
    using ConnectionPtr = typename Client::connection_ptr;

    Link() {
        client_.clear_access_channels(websocketpp::log::alevel::all);
        client_.clear_error_channels(websocketpp::log::elevel::all);
    }
    ~Link() override { Close(); }

    bool Connect(const std::string& url, const WebSocketOptions& options) override {
        options_ = options;
        try {
            client_.init_asio();
            Prepare(client_, url);
            client_.set_open_handler([this](websocketpp::connection_hdl) { SetState(LinkState::kOpen); });
            client_.set_fail_handler([this](websocketpp::connection_hdl hdl) {
                auto connection = client_.get_con_from_hdl(hdl);
                Fail(connection->get_ec().message());
            });
            client_.set_close_handler([this](websocketpp::connection_hdl) { Fail("connection closed"); });
            websocketpp::lib::error_code error;
            connection_ = client_.get_connection(url, error);
            if (error) return Fail(error.message()), false;
            connection_->set_open_handshake_timeout(options.timeoutMs);
            connection_->set_close_handshake_timeout(options.timeoutMs);
            state_ = LinkState::kConnecting;
            client_.connect(connection_);
            thread_ = std::thread([this] {
                try {
                    client_.run();
                } catch (const std::exception& e) {
                    Fail(e.what());
                }
            });
        } catch (const std::exception& e) {
            return Fail(e.what()), false;
        }
        std::unique_lock<std::mutex> lock(lock_);
        WaitFor(lock, [this] { return state_ != LinkState::kConnecting; });
        if (state_ == LinkState::kConnecting) {
            error_ = Cancelled() ? "connection cancelled" : "connection timed out";
            lock.unlock();
            Close();
            return false;
        }
        return state_ == LinkState::kOpen;
    }

    bool SendBinary(const uint8_t* data, size_t size) override {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
        // A slow receiver makes the sender wait rather than the queue grow without bound.
        while (Connected() && connection_->get_buffered_amount() > options_.maxBuffered) {
            if (std::chrono::steady_clock::now() >= deadline || Cancelled()) {
                std::lock_guard<std::mutex> guard(lock_);
                error_ = Cancelled() ? "send cancelled" : "send timed out";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!Connected()) return false;
        const websocketpp::lib::error_code error =
            connection_->send(data, size, websocketpp::frame::opcode::binary);
        if (error) return Fail(error.message()), false;
        return true;
    }

    void Close() override {
        if (!thread_.joinable()) return;
        if (Connected()) {
            websocketpp::lib::error_code ignored;
            connection_->close(websocketpp::close::status::normal, "", ignored);
            std::unique_lock<std::mutex> lock(lock_);
            WaitFor(lock, [this] { return state_ == LinkState::kClosed; });
        }
        client_.stop();
        thread_.join();
        SetState(LinkState::kClosed);
    }

    bool Connected() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return state_ == LinkState::kOpen;
    }

    std::string LastError() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return error_;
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
            context->set_options(asio::ssl::context::default_workarounds |
                                 asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                                 asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
            if (caFile.empty()) {
                context->set_default_verify_paths();
            } else {
                context->load_verify_file(caFile);
            }
            context->set_verify_mode(asio::ssl::verify_peer);
            context->set_verify_callback(asio::ssl::host_name_verification(host));
            return context;
        });
    }

    bool Cancelled() const { return options_.cancelled && options_.cancelled(); }

    // Waits until `done`, the time-out or a cancel; looks at the cancel every 50 ms.
    template <typename Predicate>
    void WaitFor(std::unique_lock<std::mutex>& lock, Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
        while (!done() && !Cancelled()) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return;
            changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
        }
    }

    void SetState(LinkState state) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            state_ = state;
        }
        changed_.notify_all();
    }

    void Fail(const std::string& why) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (error_.empty()) error_ = why;
            state_ = LinkState::kClosed;
        }
        changed_.notify_all();
    }

    WebSocketOptions options_;
    Client client_;
    ConnectionPtr connection_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    LinkState state_ = LinkState::kIdle;
    std::string error_;
};

}  // namespace

WebSocketClient::WebSocketClient() = default;
WebSocketClient::~WebSocketClient() = default;

bool WebSocketClient::Connect(const std::string& url, const WebSocketOptions& options) {
    if (impl_) impl_->Close();
    if (StartsWithNoCase(url, "wss://")) {
        impl_ = std::make_unique<Link<websocketpp::config::asio_tls_client>>();
    } else if (StartsWithNoCase(url, "ws://")) {
        impl_ = std::make_unique<Link<websocketpp::config::asio_client>>();
    } else {
        impl_.reset();
        return false;
    }
    return impl_->Connect(url, options);
}

bool WebSocketClient::SendBinary(const uint8_t* data, size_t size) {
    return impl_ && impl_->SendBinary(data, size);
}

void WebSocketClient::Close() {
    if (impl_) impl_->Close();
}

bool WebSocketClient::Connected() const { return impl_ && impl_->Connected(); }

std::string WebSocketClient::LastError() const {
    return impl_ ? impl_->LastError() : std::string("not a ws:// or wss:// URL");
}

}  // namespace platform::net
