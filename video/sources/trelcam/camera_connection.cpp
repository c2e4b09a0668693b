/*
 * Reads one camera stream and turns it into BGR pictures and stereo sound for the sinks. open
 * connects and sets up the decoders, then pump reads packets and passes each to decode, which
 * hands the frames to deliverPicture or deliverSound. All of it runs on the thread that calls
 * pump, and the sinks are called from there. The frame, scaler, resampler and both buffers are
 * kept between frames; the destructor releases them.
 */
#include "video/sources/trelcam/camera_connection.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/sys/clock.h"

namespace trelcam {

namespace {

constexpr int kSoundRate = 44100;
constexpr int kSoundBytesPerSample = 4;  // two channels of 16 bits

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace

CameraConnection::CameraConnection(Sinks sinks) : sinks_(std::move(sinks)) {}

// Each of these calls accepts null, so a connection whose open failed halfway is released the same
// way.
CameraConnection::~CameraConnection() {
    swr_free(&resampler_);
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&input_);
}

// FFmpeg polls this during blocking calls; a nonzero result makes the call give up with an error.
int CameraConnection::Interrupted(void* self) {
    auto* connection = static_cast<CameraConnection*>(self);
    return connection->sinks_.stopRequested() || platform::sys::MonotonicNs() > connection->deadlineNs_;
}

// The clock counts nanoseconds: 5000 ms becomes 5,000,000,000 ns from now. Needed before each
// blocking call, or the time used by the last one would count against it.
void CameraConnection::armDeadline() { deadlineNs_ = platform::sys::MonotonicNs() + int64_t(kNetworkTimeoutMs) * 1000000; }

bool CameraConnection::open(const std::string& url, std::string& why) {
    input_ = avformat_alloc_context();
    frame_ = av_frame_alloc();
    if (!input_ || !frame_) {
        why = "out of memory";
        return false;
    }
    // The context is allocated by hand so that the callback is in place before connecting starts.
    // It keeps this, so the object must stay at its address.
    input_->interrupt_callback = {&CameraConnection::Interrupted, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocolWhitelist, 0);
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    // This option is in microseconds: 5000 ms is passed as 5000000.
    av_dict_set(&options, "rw_timeout", std::to_string(int64_t(kNetworkTimeoutMs) * 1000).c_str(), 0);
    armDeadline();
    // On failure FFmpeg frees the context and sets input_ to null, so the destructor has nothing
    // left to close.
    const int opened = avformat_open_input(&input_, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        why = ErrorText(opened);
        return false;
    }
    // Probing the streams gets a full time limit of its own.
    armDeadline();
    if (const int found = avformat_find_stream_info(input_, nullptr); found < 0) {
        why = ErrorText(found);
        return false;
    }
    videoIndex_ = av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIndex_ = av_find_best_stream(input_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0 && audioIndex_ < 0) {
        why = "no video or audio stream";
        return false;
    }
    if (videoIndex_ >= 0 && !openDecoder(videoIndex_, video_, why)) return false;
    // A camera whose sound cannot be decoded still shows its pictures.
    std::string soundWhy;
    if (audioIndex_ >= 0 && !openDecoder(audioIndex_, audio_, soundWhy)) audioIndex_ = -1;
    return true;
}

// decoder refers to the member itself, so a context allocated before a later step fails is still
// freed by the destructor.
bool CameraConnection::openDecoder(int streamIndex, AVCodecContext*& decoder, std::string& why) {
    const AVCodecParameters* parameters = input_->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        why = std::string("no decoder for ") + avcodec_get_name(parameters->codec_id);
        return false;
    }
    decoder = avcodec_alloc_context3(codec);
    if (!decoder || avcodec_parameters_to_context(decoder, parameters) < 0) {
        why = "cannot prepare the decoder";
        return false;
    }
    if (const int opened = avcodec_open2(decoder, codec, nullptr); opened < 0) {
        why = ErrorText(opened);
        return false;
    }
    return true;
}

std::string CameraConnection::pump() {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return "out of memory";
    std::string why;
    while (!sinks_.stopRequested()) {
        // Armed again for each packet, so the limit bounds one read and not the length of the
        // stream.
        armDeadline();
        const int read = av_read_frame(input_, packet);
        if (read == AVERROR_EOF) {
            // The decoders still hold the last pictures and sound of a stream that ended.
            for (AVCodecContext* decoder : {video_, audio_})
                if (decoder) decode(decoder, nullptr);
            why = "end of stream";
            break;
        }
        if (read < 0) {
            why = ErrorText(read);
            break;
        }
        if (packet->stream_index == videoIndex_)
            decode(video_, packet);
        else if (packet->stream_index == audioIndex_)
            decode(audio_, packet);
        // The packet is reused, so its data must be released first; packets of other streams are
        // dropped here too.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The reason is empty only when the loop condition saw the stop. A stop that breaks off a read
    // comes back as FFmpeg's error text.
    return why.empty() ? "stopped" : why;
}

void CameraConnection::decode(AVCodecContext* decoder, const AVPacket* packet) {
    // A damaged packet is skipped; the next key frame mends the picture.
    if (avcodec_send_packet(decoder, packet) < 0) return;
    // One packet can yield no frame or several, so frames are taken until the decoder wants more
    // input or is drained. A null packet starts the draining.
    while (avcodec_receive_frame(decoder, frame_) >= 0) {
        if (decoder == video_)
            deliverPicture(frame_);
        else
            deliverSound(frame_);
        av_frame_unref(frame_);
    }
}

void CameraConnection::deliverPicture(const AVFrame* frame) {
    if (frame->width < 1 || frame->height < 1) return;
    int32_t width = 0, height = 0;
    // Asked for each picture, so a new viewport takes effect with the next one.
    sinks_.viewport(width, height);
    if (width < 1 || height < 1) return;
    // MJPEG cameras send full-range pictures in the "J" formats, which the scaler takes as the
    // plain format with the full range set.
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat format = AVPixelFormat(frame->format);
    for (auto [jpeg, plain] : {std::pair{AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}, {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
                               {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P}, {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P}})
        if (format == jpeg) {
            format = plain;
            fullRange = true;
        }
    // Returns the same scaler while sizes and format match, and otherwise frees it and builds
    // another; the old pointer must not be used after this call.
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, format, width, height, AV_PIX_FMT_BGR24,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // The output is full range; brightness 0 with contrast and saturation at 1 << 16, which is 1.0
    // in 16.16 fixed point, leaves the picture unadjusted.
    sws_setColorspaceDetails(scaler_, coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    // Rows are packed without padding: 640 x 480 has a stride of 1920 and takes 921600 bytes.
    picture_.resize(size_t(width) * size_t(height) * 3);
    uint8_t* planes[4] = {picture_.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 3, 0, 0, 0};
    // A picture with fewer rows than asked for is not delivered.
    if (sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides) != height) return;
    sinks_.picture(picture_.data(), int32_t(picture_.size()));
}

void CameraConnection::deliverSound(const AVFrame* frame) {
    const SoundInput input{frame->format, frame->sample_rate, frame->ch_layout.nb_channels};
    // A stream whose sound format changes gets a new resampler.
    if (resampler_ && !(input == soundInput_)) swr_free(&resampler_);
    if (!resampler_) {
        soundInput_ = input;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout layout = frame->ch_layout;  // the resampler only reads it
        if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &layout,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0) {
            swr_free(&resampler_);
            return;
        }
    }
    // An upper bound that counts samples still held in the resampler; the conversion may return
    // fewer, and only those are sent.
    const int most = swr_get_out_samples(resampler_, frame->nb_samples);
    if (most <= 0) return;
    sound_.resize(size_t(most) * kSoundBytesPerSample);
    uint8_t* out = sound_.data();
    const int samples = swr_convert(resampler_, &out, most, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples < 0) {
        // The next frame then builds a fresh resampler.
        swr_free(&resampler_);
        return;
    }
    const size_t bytes = size_t(samples) * kSoundBytesPerSample;
    // 5000 samples are 20000 bytes, sent as 16384 and 3616. The limit is a multiple of 4, so no
    // stereo sample is split between deliveries.
    for (size_t at = 0; at < bytes; at += kMaxSoundRecord)
        sinks_.sound(sound_.data() + at, int32_t(std::min(kMaxSoundRecord, bytes - at)));
}

}  // namespace trelcam
