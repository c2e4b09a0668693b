/*
 * Sets up and frees an encoder's container, stream and codec context. The steps go in order:
 * Create, AddStream, then UpdateStreamParameters and WriteHeader, each telling of failure through
 * its return value.
 */
#include "broadcast/engine/encoder_holder.h"

#include <mutex>

namespace bcast {

void InitCodecLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { avformat_network_init(); });
}

std::shared_ptr<EncoderHolder> EncoderHolder::Create(const char* containerName) {
    std::shared_ptr<EncoderHolder> holder(new EncoderHolder);
    if (avformat_alloc_output_context2(&holder->format_, nullptr, containerName, "NUL") < 0 ||
        !holder->format_)
        return nullptr;
    return holder;
}

EncoderHolder::~EncoderHolder() {
    // The stream needs no call of its own, because avformat_free_context frees it with the
    // container. Both calls accept null, so a half-built holder goes the same way.
    avcodec_free_context(&codec_);
    avformat_free_context(format_);
}

bool EncoderHolder::AddStream(const AVCodec* codec) {
    if (!format_ || !codec) return false;
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_) return false;
    stream_->id = static_cast<int>(format_->nb_streams) - 1;
    codec_ = avcodec_alloc_context3(codec);
    return codec_ != nullptr;
}

bool EncoderHolder::UpdateStreamParameters() {
    return stream_ && codec_ && avcodec_parameters_from_context(stream_->codecpar, codec_) >= 0;
}

bool EncoderHolder::WriteHeader() {
    // No I/O context: the raw muxers write nothing in their header, and nothing may reach a file.
    return avformat_write_header(format_, nullptr) >= 0;
}

}  // namespace bcast
