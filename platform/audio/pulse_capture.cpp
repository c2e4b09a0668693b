/*
 * Records a source and cuts the sound into chunks of one fixed size. The server's data arrives in
 * fragments of whatever length on the loop thread, where OnRead empties the stream's queue and
 * Take copies it into one buffer, which goes to the callback each time it is full.
 */
#include "platform/audio/pulse_capture.h"

#include <algorithm>
#include <cstring>

namespace platform::audio {

PulseCapture::PulseCapture(size_t chunkBytes, CaptureCallback callback)
    : callback_(std::move(callback)), chunk_(chunkBytes) {}

bool PulseCapture::Open(const std::string& source, size_t chunkCount) {
    // An empty chunk is refused here because Take would copy zero bytes per round and never end.
    if (chunk_.empty() || !connection_.Connect("Kestrava capture")) return false;
    PulseConnection::Lock lock(connection_);
    pa_sample_spec sampleFormat = PcmSpec();
    stream_ = pa_stream_new(connection_.Context(), "Kestrava capture", &sampleFormat, nullptr);
    if (!stream_) return false;
    pa_stream_set_read_callback(stream_, OnRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(chunk_.size() * std::max<size_t>(chunkCount, 1));
    attr.fragsize = static_cast<uint32_t>(chunk_.size());
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    if (pa_stream_connect_record(stream_, source.empty() ? nullptr : source.c_str(), &attr,
                                 PA_STREAM_ADJUST_LATENCY) < 0)
        return false;
    return connection_.AwaitReady(stream_);
}

PulseCapture::~PulseCapture() {
    if (stream_) {
        PulseConnection::Lock lock(connection_);
        // Both callbacks go before the disconnect, which itself changes the stream's state, so
        // nothing calls into this half-destroyed object.
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
}

void PulseCapture::OnRead(pa_stream* stream, size_t, void* user) {
    auto* self = static_cast<PulseCapture*>(user);
    for (;;) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        // A hole (data lost by the server) is skipped: the chunks carry only recorded sound.
        if (data) self->Take(static_cast<const uint8_t*>(data), bytes);
        pa_stream_drop(stream);
    }
}

// With 4096-byte chunks and 3000 bytes held, 2000 new bytes fill the chunk with 1096, send it, and
// leave 904 for the next call. The buffer is reused, so the callback must copy what it wants to
// keep.
void PulseCapture::Take(const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        size_t n = std::min(bytes, chunk_.size() - fill_);
        std::memcpy(chunk_.data() + fill_, data, n);
        fill_ += n;
        data += n;
        bytes -= n;
        if (fill_ == chunk_.size()) {
            fill_ = 0;
            callback_(chunk_.data(), chunk_.size());
        }
    }
}

}  // namespace platform::audio
