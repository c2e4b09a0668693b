#pragma once
// The codec library's I/O over a WebSocket: every block the muxer writes goes out as one binary
// message, so a ws:// or wss:// output carries the output's container as it is written.
#include <memory>
#include <string>

#include "broadcast/engine/ffmpeg.h"
#include "platform/net/websocket_client.h"

namespace bcast {

class WebSocketIo {
public:
    // Connects (verifying wss servers against `caFile` or the system store); null on failure,
    // with the reason in `error`. Once `interrupt` answers 1, writes fail and the close sends
    // nothing more.
    static std::unique_ptr<WebSocketIo> Open(const std::string& url, const std::string& caFile,
                                             const AVIOInterruptCB& interrupt, std::string& error);
    ~WebSocketIo();
    WebSocketIo(const WebSocketIo&) = delete;
    WebSocketIo& operator=(const WebSocketIo&) = delete;

    AVIOContext* Context() const { return io_; }
    // Flushes what the muxer left in the buffer and closes the connection.
    void Close();

private:
    WebSocketIo() = default;
    static int Write(void* opaque, uint8_t* data, int size);
    bool Interrupted() const { return interrupt_.callback && interrupt_.callback(interrupt_.opaque); }

    platform::net::WebSocketClient client_;
    AVIOInterruptCB interrupt_{};
    AVIOContext* io_ = nullptr;
};

}  // namespace bcast
