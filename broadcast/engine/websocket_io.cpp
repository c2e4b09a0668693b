/*
 * Connects the codec library's buffered output to a WebSocket client. Open() connects first and
 * then builds the I/O context, whose flushed blocks reach Write(); the interrupt callback can end
 * both connecting and writing.
 */
#include "broadcast/engine/websocket_io.h"

#include "base/logfile.h"

namespace bcast {
namespace {
constexpr int kBufferSize = 32 * 1024;
}

std::unique_ptr<WebSocketIo> WebSocketIo::Open(const std::string& url, const std::string& caFile,
                                               const AVIOInterruptCB& interrupt, std::string& error) {
    std::unique_ptr<WebSocketIo> io(new WebSocketIo);
    io->interrupt_ = interrupt;
    platform::net::WebSocketOptions options;
    options.caFile = caFile;
    // The object stays at this heap address when the unique_ptr moves, so the raw pointer remains
    // valid.
    WebSocketIo* self = io.get();
    options.cancelled = [self] { return self->Interrupted(); };
    if (!io->client_.Connect(url, options)) {
        error = io->client_.LastError();
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer) io->io_ = avio_alloc_context(buffer, kBufferSize, 1, io.get(), nullptr, &Write, nullptr);
    if (!io->io_) {
        // Without a context nobody else owns the buffer; freeing null does nothing.
        av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    // A live stream cannot seek back: the muxer then writes nothing that needs it.
    io->io_->seekable = 0;
    return io;
}

WebSocketIo::~WebSocketIo() {
    // Closing may flush through Write(), so it precedes freeing the context.
    Close();
    // Freed through the context, because the library may have replaced the original buffer.
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
}

void WebSocketIo::Close() {
    if (io_ && client_.Connected() && !Interrupted()) avio_flush(io_);
    if (!client_.Close()) g_logfile.PrintA("WebSocket: %s", client_.LastError().c_str());
}

int WebSocketIo::Write(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<WebSocketIo*>(opaque);
    if (size <= 0) return 0;
    if (self->Interrupted()) return AVERROR_EXIT;
    return self->client_.SendBinary(data, static_cast<size_t>(size)) ? size : AVERROR(EIO);
}

}  // namespace bcast
