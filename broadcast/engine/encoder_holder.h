#pragma once
// An encoder's "holder": an output context of a raw container ("h264" or "adts") with one stream
// whose encoder is the thread's codec context. Nothing is ever written through it; muxers read
// the stream's parameters and time base from it once the encoder is open.
#include <memory>

#include "broadcast/engine/ffmpeg.h"

namespace bcast {

class EncoderHolder {
public:
    // The container for the given format name, file name "NUL"; null when it cannot be made.
    static std::shared_ptr<EncoderHolder> Create(const char* containerName);
    ~EncoderHolder();
    EncoderHolder(const EncoderHolder&) = delete;
    EncoderHolder& operator=(const EncoderHolder&) = delete;

    // Adds the stream and the encoder's context; false when either cannot be made.
    bool AddStream(const AVCodec* codec);
    // Copies the context's parameters into the stream (before and after the open).
    bool UpdateStreamParameters();
    // Writes the header of the raw container; this fixes the stream's time base.
    bool WriteHeader();

    AVFormatContext* Format() const { return format_; }
    AVStream* Stream() const { return stream_; }
    AVCodecContext* Codec() const { return codec_; }

private:
    EncoderHolder() = default;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
};

}  // namespace bcast
